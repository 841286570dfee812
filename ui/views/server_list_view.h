#pragma once

#include "core/document/document_view.h"
#include "core/players/buddy_list.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/views/server_list_model.h"

#include <QTimer>
#include <functional>
#include <vector>

namespace tarnwick {
struct ColumnDefinition;
class CServerBrowserDoc;
class GameDefinition;
class GameServer;
} // namespace tarnwick

namespace tarnwick::ui {

class FlagPictures;

// The server list: one row per visible server of the document, one column per shown column of
// the current game, sorted by the clicked column (the list rules), full and favourite servers
// coloured, padlock and PunkBuster pictures in place of those columns' numbers and the country
// flag beside the nationality code. A narrow column of eyes for the watched servers always shows
// first; it is the list's own, so the game's stored layout never counts it. A "Buddies" column
// after the game's columns counts the buddies on each server while the buddy list has any. Rows
// hold copies of their cells, so painting never reads a record while a refresh writes it.
// Carries out the row commands of the window.
class CServerBrowserView : public SortedTableView, public DocumentView {
    Q_OBJECT
public:
    // At most this many columns are shown.
    static constexpr int kMaxColumns = 50;
    // The selection reaches the other panes once per burst of changes, this long after the last.
    static constexpr int kSelectionDelayMilliseconds = 5;

    CServerBrowserView(CServerBrowserDoc& document, const FlagPictures* flags,
                       QWidget* parent = nullptr);
    ~CServerBrowserView() override;

    void OnUpdate(DocumentView* sender, ViewHint hint) override;

    ServerListModel* Model() { return &model_; }
    // The game whose columns are shown (null for none).
    GameDefinition* ShownGame() const { return game_; }
    // List column to the index of the game's column definition it shows.
    const std::vector<int>& ColumnMap() const { return columnMap_; }

    // Every row anew from the document's visible servers, sorted; no row stays selected. A
    // selected server that is no longer visible is selected no more, so the panes empty.
    void FillList();
    // The current game's shown columns, in their stored order and widths.
    void RebuildColumns();
    // The shown columns' order and widths and the sort column and direction go into the game;
    // the widths are known from then on.
    void StoreLayout();
    // Fits every shown column whose width is not known yet (never stored, never set by the
    // person) to its cells and title; done after every fill and rewrite of the rows.
    void FitColumns();

    // The record of a row (null outside the rows).
    GameServer* ServerAt(int row);
    // The servers of the selected rows, in row order.
    std::vector<GameServer*> SelectedServers();

    // Queries the servers of every row (or of the selected rows) in row order and rewrites those
    // rows in place; the rows keep their servers even where the filter no longer admits them.
    // Refreshing every row also recounts the status bar.
    void RefreshVisibleServers();
    void RefreshSelectedServers();
    // The live refresh of the servers of every row (or of the selected rows); false when the
    // document would not start it. The window then hands the written servers to ShowLiveRows
    // until it ends, and calls EndLiveRefresh.
    bool StartLiveRefresh(bool allRows);
    // Rewrites the rows of the servers just written in place and adds a row for each that the
    // filter admits and has none, then sorts once: a row that moves keeps its selection and the
    // view keeps its place.
    void ShowLiveRows(const std::vector<GameServer*>& written);
    // After the live refresh: the counts (every row was refreshed) and the panes, as after a
    // refresh behind the progress window.
    void EndLiveRefresh(bool allRows);
    // Rewrites the row of a server that was queried elsewhere (the details dialog) in place; the
    // counts stay, as after Refresh selected.
    void RewriteServerRow(const GameServer& server);
    // Asks for a favourite group and puts the selected rows' servers into it.
    void AddSelectedToFavourites();
    // Takes the selected rows' servers out of the group chosen in the selector.
    void RemoveSelectedFromFavourites();
    // Selects the rows with a cell (or, name only, a server name) holding the text, shows the
    // first and takes the focus; "No matching servers" when there is none. Returns how many.
    int FindServers(const QString& text, bool nameOnly, bool caseSensitive);
    // Selects the server's row alone, shows it, sends the selection to the panes at once and
    // takes the focus; false when no row shows it.
    bool SelectServer(const GameServer& server);

    // Sends a selection change waiting for its timer now (before work that must not be
    // interrupted by it).
    void FlushSelection();

    // Which servers the eye column marks as watched (none until set); rows take it as they are
    // made or rewritten.
    void SetWatchedTest(std::function<bool(const GameServer&)> watched) {
        watchedTest_ = std::move(watched);
    }
    // The eye column: it follows the game's columns in the model and shows first.
    int EyeColumn() const { return static_cast<int>(columnMap_.size()); }
    // The buddies the "Buddies" column counts; an empty list takes the column away.
    void SetBuddies(const std::vector<Buddy>& buddies);
    // The "Buddies" column, or -1 while it is not shown.
    int BuddiesColumn() const;

    // The sentence the empty list shows while no game is current (none is installed), else "".
    QString EmptyListText() const;

signals:
    // Escape while a live refresh runs: the person wants it to stop.
    void CancelRefreshRequested();
    // The status bar's figures: visible servers, their human players and their bots.
    void StatusCounts(int servers, int players, int bots);
    // The selected rows changed (or were cleared by a fill).
    void RowSelectionChanged();
    // A double click, or Enter, on a row.
    void ConnectRequested();
    // A right click: the server menu at this screen position.
    void ContextMenuRequested(const QPoint& globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSelectionChanged(const QItemSelection& selected);
    void SendSelection();
    void RefreshRows(const std::vector<int>& rows, bool recount);
    // Rewrites queried rows in place (every row, and then the counts too) and tells the views.
    void ShowQueriedRows(const std::vector<int>& rows, bool allRows);
    void Recount();
    void OnColumnResized(int column, int width);
    // The width the column's widest cell needs.
    int CellsWidth(int column) const;
    // The game's definition of a list column (null outside the columns or without a game).
    ColumnDefinition* DefinitionOf(int column) const;
    std::vector<GameServer*> ServersOf(const std::vector<int>& rows);
    // The row of a server as the list shows it now.
    ListRow RowOf(const GameServer& server) const;
    // Shows the "Last played" column, sorted newest first, while the document shows the recently
    // played servers, and takes it away again with the person's sort before it.
    void FollowRecentlyPlayed();
    // Takes the column's sort away; RebuildColumns then takes the column.
    void HideLastPlayed();
    int LastPlayedColumn() const { return EyeColumn() + 1; }
    // The row's cell with the server's name alone (for a name-only search).
    int NameCell() const;
    // A column dragged before the eye column leaves it first all the same.
    void KeepEyeFirst();

    CServerBrowserDoc& document_;
    ServerListModel model_;
    GameDefinition* game_ = nullptr;
    std::vector<int> columnMap_;
    QTimer selectionTimer_;
    // Set while the program sizes the columns, so that only the person's sizing counts.
    bool sizingColumns_ = false;
    // The "Last played" column follows the list columns, and the sort it replaced.
    bool lastPlayedShown_ = false;
    int savedSortColumn_ = 0;
    bool savedReverse_ = false;
    std::function<bool(const GameServer&)> watchedTest_;
    BuddyMatcher buddies_{{}};
};

} // namespace tarnwick::ui
