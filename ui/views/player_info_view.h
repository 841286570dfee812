#pragma once

#include "core/document/document_view.h"
#include "core/players/buddy_list.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"

#include <string>
#include <vector>

namespace tarnwick {
class CServerBrowserDoc;
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

// The selected server's players, one column per player field of the current game ("Name" and
// "Clan" sort as text, the others by their whole number). Rows hold copies of the texts. Ctrl+C
// copies the selected players, one line each with the fields between tabs.
class CPlayerInfoView : public SortedTableView, public DocumentView {
    Q_OBJECT
public:
    // leftColumnWidth stands in for the pane's width while the pane is not laid out yet.
    CPlayerInfoView(CServerBrowserDoc& document, int leftColumnWidth, QWidget* parent = nullptr);
    ~CPlayerInfoView() override;

    void OnUpdate(DocumentView* sender, ViewHint hint) override;

    SortedListModel* Model() { return &model_; }
    // The current game's player columns, each (pane width - 32) / N pixels wide.
    void RebuildColumns();
    // The server's players, filled by the player columns of the server's own game; none for
    // null.
    void Fill(const GameServer* server);
    // The buddies, whose rows show in bold with a buddy's colour; the rows are marked anew.
    void SetBuddies(const std::vector<Buddy>& buddies);
    // Whether the row's player is a buddy.
    bool IsBuddyRow(int row) const;

signals:
    // "Add to buddies" on the player of a row: the name as stored.
    void AddBuddyRequested(const std::string& name);

protected:
    std::optional<QString> SelectionText() const override;

private:
    void ShowPlayerMenu(const QPoint& position);

    // The rows with the buddies' looks.
    class PlayerListModel : public SortedListModel {
    public:
        using SortedListModel::SortedListModel;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    };

    CServerBrowserDoc& document_;
    PlayerListModel model_;
    BuddyMatcher buddies_{{}};
    int leftColumnWidth_;
};

} // namespace tarnwick::ui
