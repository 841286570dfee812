#pragma once

#include "core/document/document_view.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"

namespace tarnwick {
class CServerBrowserDoc;
class GameServer;
} // namespace tarnwick

class QLabel;

namespace tarnwick::ui {

class Sparkline;

// The selected server's settings: one row per key and value it reported, sorted like any list
// (the keys first appear Z to A, as the text rule says), the key column as wide as its keys and
// the values in the rest of the pane. Rows hold copies of the texts. Ctrl+C copies the selected
// rows as "key = value" lines. Copy, on
// its context menu, puts "key = value" of the selected rows, joined by ", ", on the clipboard.
class CServerInfoView : public SortedTableView, public DocumentView {
    Q_OBJECT
public:
    // leftColumnWidth is the stored width of the left column; each column starts with
    // (leftColumnWidth - 32) / 2 pixels of it.
    CServerInfoView(CServerBrowserDoc& document, int leftColumnWidth, QWidget* parent = nullptr);
    ~CServerInfoView() override;

    void OnUpdate(DocumentView* sender, ViewHint hint) override;

    SortedListModel* Model() { return &model_; }
    // The rows of the server's settings; none for null.
    void Fill(const GameServer* server);
    // The text Copy puts on the clipboard.
    QString CopyText() const;
    // Copies CopyText() to the clipboard.
    void Copy();
    // The small line of the server's last pings under the settings (hidden without history).
    Sparkline* PingSparkline() const { return sparkline_; }
    static constexpr int kSparklineHeight = 28;
    // The line of the last refresh's ping samples under the settings, above the sparkline:
    // min / median / max and the share lost (hidden unless a refresh took several).
    QLabel* PingLine() const { return pingLine_; }
    static QString PingLineText(const GameServer& server);

protected:
    std::optional<QString> SelectionText() const override;
    void updateGeometries() override;

private:
    CServerBrowserDoc& document_;
    SortedListModel model_;
    Sparkline* sparkline_ = nullptr;
    QLabel* pingLine_ = nullptr;

    // The ping line and the sparkline below the table, each when shown.
    void PlaceSparkline();
    int PingLineHeight() const;
};

} // namespace tarnwick::ui
