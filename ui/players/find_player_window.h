#pragma once

#include "core/base/game_id.h"
#include "core/document/document_view.h"
#include "core/players/player_index.h"
#include "ui/lists/sorted_list_model.h"

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {
class CServerBrowserDoc;
} // namespace tarnwick

namespace tarnwick::ui {

class SortedTableView;

// "Find player": a window beside the main one that lists, as the person types, every player of
// the stored servers (the current game's, or every game's with "All games") whose name holds
// the text, colour codes stripped and case ignored. Double-click or Enter on a row chooses that
// server in the main window; Join joins it; Refresh refreshes the current game first.
class FindPlayerWindow : public QDialog, public DocumentView {
    Q_OBJECT
public:
    explicit FindPlayerWindow(CServerBrowserDoc& document, QWidget* parent = nullptr);
    ~FindPlayerWindow() override;

    void OnUpdate(DocumentView* sender, ViewHint hint) override;

    // Searches now for the text in the field.
    void Search();
    SortedListModel* Model() { return &model_; }
    QLineEdit* SearchField() const { return search_; }
    QCheckBox* AllGamesBox() const { return allGames_; }
    SortedTableView* List() const { return list_; }
    // The server of the current row: its game and "host:port"; false without a row.
    bool CurrentServer(GameId& game, std::string& address) const;

signals:
    // The person chose the server of a row (double-click, Enter).
    void ServerChosen(tarnwick::GameId game, const std::string& address);
    void JoinRequested(tarnwick::GameId game, const std::string& address);
    void RefreshRequested();

private:
    struct Found {
        GameId game;
        std::string address;
    };
    void Rebuild();
    void ChooseCurrent(bool join);
    void UpdateButtons();

    CServerBrowserDoc& document_;
    PlayerIndex index_;
    bool indexStale_ = true;
    std::vector<Found> found_;
    SortedListModel model_;
    QLineEdit* search_ = nullptr;
    QCheckBox* allGames_ = nullptr;
    SortedTableView* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* join_ = nullptr;
    QPushButton* refresh_ = nullptr;
};

} // namespace tarnwick::ui
