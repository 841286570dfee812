/*
 * Shows the current game's visible servers as a sortable table and carries selection, refreshes
 * and column layout between it and the document. Three column numberings meet here: the game's
 * definitions, the model's columns (columnMap_ leads from the game's own to their definitions; the
 * list's extra columns follow them) and the header's visual order. Columns are rebuilt before rows
 * are made, since RowOf fills cells to match them. A selection is set in the document at once, but
 * the other views hear of it through selectionTimer_. StoreLayout writes widths, order and sort
 * back to the game.
 */
#include "ui/views/server_list_view.h"

#include "core/document/server_browser_doc.h"
#include "core/games/game_definition.h"
#include "core/history/play_history.h"
#include "core/servers/game_server.h"
#include "ui/dialogs/favourites_dialog.h"
#include "ui/icons/list_icons.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/views/server_rows.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace tarnwick::ui {

namespace {

// The column the server list starts sorted by, before a game says otherwise.
constexpr int kInitialSortColumn = 7;
constexpr int kMinimumColumnWidth = 8;
// A column fitted to its cells grows to at most this many average characters (or its default
// width, if that is wider); a longer text shows whole in its tool tip.
constexpr int kFittedColumnCharacters = 40;
// A fitted column measures this many of its longest cells, so a fill of ten thousand rows stays
// quick: the widest cell is nearly always among them.
constexpr std::size_t kMeasuredCells = 16;

// The tests run in order and ignore case, so a key that fits two of them takes the first icon. The
// icon also matters to FitColumns, which leaves the title of an icon column out of its width.
CellIcon IconFor(const std::string& key, const GameDefinition& game) {
    if (EqualsIgnoreCase(key, "nationality")) {
        return CellIcon::CountryFlag;
    }
    if (EqualsIgnoreCase(key, game.GetPasswordKey())) {
        return CellIcon::Padlock;
    }
    if (EqualsIgnoreCase(key, game.GetPunkBusterKey())) {
        return CellIcon::PunkBuster;
    }
    return CellIcon::None;
}

} // namespace

CServerBrowserView::CServerBrowserView(CServerBrowserDoc& document, const FlagPictures* flags,
                                       QWidget* parent)
    : SortedTableView(parent), document_(document) {
    model_.SetSortColumn(kInitialSortColumn);
    model_.SetFlagPictures(flags);
    // The selection model comes with the attached model, so the connections to it below must
    // follow this call.
    SetListModel(&model_);
    // Columns as narrow as the game says (a flag column is 22 pixels).
    horizontalHeader()->setMinimumSectionSize(kMinimumColumnWidth);
    setContextMenuPolicy(Qt::CustomContextMenu);

    // Each new selection starts the delay again, so a quick run through the rows tells the other
    // views once, after the last step.
    selectionTimer_.setSingleShot(true);
    selectionTimer_.setInterval(kSelectionDelayMilliseconds);
    connect(&selectionTimer_, &QTimer::timeout, this, &CServerBrowserView::SendSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { OnSelectionChanged(selected); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A click selects the row before it becomes current; the current row is the one
                // the person means.
                if (current.isValid() && selectionModel()->isRowSelected(current.row())) {
                    document_.SetSelectedServer(ServerAt(current.row()));
                    selectionTimer_.start();
                }
            });
    // This signal comes for the list's own width changes as well as for a drag; OnColumnResized
    // tells them apart by sizingColumns_.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int /*before*/, int width) { OnColumnResized(column, width); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { KeepEyeFirst(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit ConnectRequested(); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        emit ContextMenuRequested(viewport()->mapToGlobal(position));
    });
    document_.AddView(this);
}

// Leaving the document first keeps updates away from a view that is going. The header and the
// model still exist in this body, so the layout can be read from them.
CServerBrowserView::~CServerBrowserView() {
    document_.RemoveView(this);
    StoreLayout();
}

void CServerBrowserView::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    switch (hint) {
    case HINT_FILTER_CHANGED:
    case HINT_SERVERS_CHANGED:
    case HINT_FILTER_TREE_CHANGED:
        FillList();
        return;
    case HINT_COLUMNS_CHANGED:
        // The "Last played" column comes back after the new columns.
        HideLastPlayed();
        RebuildColumns();
        FillList();
        return;
    case HINT_GAME_CHANGED:
        // Stored while game_ and the header still belong to the old game; later, its widths would
        // go to the new one. lastPlayedShown_ is cleared only afterwards too, because StoreLayout
        // chooses by it which sort to keep.
        StoreLayout();
        lastPlayedShown_ = false;
        game_ = document_.GetCurrentGame();
        if (game_ != nullptr) {
            model_.SetSortColumn(game_->GetSortColumn());
            model_.SetReverse(game_->IsReverseSort());
        }
        RebuildColumns();
        FillList();
        return;
    case HINT_SERVERS_REFRESHED:
        // Only the totals are counted here: ShowQueriedRows and ShowLiveRows remake their rows
        // before they send this hint.
        Recount();
        return;
    case HINT_SELECTION_CHANGED:
        return;
    }
}

// Describes the columns to the model first, then sets their widths, then their visual order.
// Hidden definitions get no column and do not count towards kMaxColumns. With three definitions of
// which the second is hidden, columnMap_ is 0, 2 and the eye becomes model column 2.
void CServerBrowserView::RebuildColumns() {
    // Marks the width changes below as the list's own, so that OnColumnResized does not store
    // them. The former value comes back on every way out, the early return included.
    const QScopedValueRollback sizing(sizingColumns_, true);
    columnMap_.clear();
    std::vector<ListColumn> columns;
    if (game_ != nullptr) {
        const std::vector<ColumnDefinition>& definitions = game_->GetColumns();
        for (std::size_t i = 0; i < definitions.size() && columnMap_.size() < kMaxColumns; ++i) {
            const ColumnDefinition& definition = definitions[i];
            if (definition.hidden) {
                continue;
            }
            columnMap_.push_back(static_cast<int>(i));
            // A name that is empty once its colours are gone shows a dash.
            columns.push_back({ToDisplayText(definition.title),
                               definition.numeric ? SortKind::WholeNumber : SortKind::Text,
                               IconFor(definition.key, *game_),
                               EqualsIgnoreCase(definition.key, game_->GetNameKey())
                                   ? QStringLiteral(u"\u2013")
                                   : QString()});
        }
    }
    // The eye ("1" or "", AddWatchedCell) is no data to sort by.
    const int eye = EyeColumn();
    columns.push_back({QString(), SortKind::WholeNumber, CellIcon::Eye, QString(), -1, false,
                       QStringLiteral("Watched server")});
    const int lastPlayed = LastPlayedColumn();
    if (lastPlayedShown_) {
        // Sorted by the time, kept as the row's last cell (AddLastPlayedCells).
        columns.push_back({QStringLiteral("Last played"), SortKind::WholeNumber, CellIcon::None,
                           QString(), NameCell() + 1});
    }
    if (BuddiesColumn() >= 0) {
        columns.push_back({QStringLiteral("Buddies"), SortKind::WholeNumber});
    }
    // The header must know the new columns before a width, a resize mode or a place can be given
    // to them.
    model_.SetColumns(std::move(columns));
    setColumnWidth(eye, kListIconSize + 2 * fontMetrics().averageCharWidth());
    horizontalHeader()->setSectionResizeMode(eye, QHeaderView::Fixed);
    // Without a game there are no stored widths or places to apply.
    if (game_ == nullptr) {
        return;
    }
    // Not among the game's columns: as wide as its title, and after them (SetColumnOrder puts
    // the columns it is not given last), so the stored layout stays the game's own.
    if (const int buddies = BuddiesColumn(); buddies >= 0) {
        setColumnWidth(buddies, horizontalHeader()->sectionSizeHint(buddies));
    }
    const std::vector<ColumnDefinition>& definitions = game_->GetColumns();
    const int count = static_cast<int>(columnMap_.size());
    std::vector<int> positions;
    for (int column = 0; column < count; ++column) {
        const ColumnDefinition& definition =
            definitions[static_cast<std::size_t>(columnMap_[static_cast<std::size_t>(column)])];
        setColumnWidth(column, std::max(0, definition.width));
        // A column never placed goes after the others.
        positions.push_back(definition.order < 0 ? count : definition.order);
    }
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Three columns with stored places 2, -1 and 0 get the positions 2, 3 and 0, which gives the
    // order 2, 0, 1. The sort is stable, so columns with equal positions, such as several never
    // placed, stay in the order of their definitions.
    std::stable_sort(order.begin(), order.end(), [&positions](int a, int b) {
        return positions[static_cast<std::size_t>(a)] < positions[static_cast<std::size_t>(b)];
    });
    if (lastPlayedShown_) {
        // In front of the game's columns, right after the eye.
        order.insert(order.begin(), lastPlayed);
        setColumnWidth(lastPlayed, std::max(horizontalHeader()->sectionSizeHint(lastPlayed),
                                            fontMetrics().horizontalAdvance(
                                                QStringLiteral("0000-00-00 00:00")) +
                                                fontMetrics().averageCharWidth() * 2));
    }
    // Put in last, in front of everything, so the eye leads even when "Last played" is shown.
    order.insert(order.begin(), eye);
    SetColumnOrder(order);
}

// Dragging the eye away and dropping another column in front of it both end in sectionMoved, which
// calls this and brings the eye back to the front.
void CServerBrowserView::KeepEyeFirst() {
    QHeaderView* header = horizontalHeader();
    const int eye = EyeColumn();
    // The move tells the table to repaint, and comes back here with the eye first.
    if (eye < header->count() && header->visualIndex(eye) != 0) {
        header->moveSection(header->visualIndex(eye), 0);
    }
}

// Acts only when the wanted state differs from the present one, so a sort chosen while the column
// is shown outlasts the next fills. FillList calls this before it makes rows, because the columns
// and RowOf must agree on lastPlayedShown_.
void CServerBrowserView::FollowRecentlyPlayed() {
    const bool wanted = game_ != nullptr && document_.IsRecentlyPlayedShown();
    if (wanted == lastPlayedShown_) {
        return;
    }
    if (!wanted) {
        HideLastPlayed();
        RebuildColumns();
        return;
    }
    // Noted before the column takes over the sort. HideLastPlayed brings these values back, and
    // StoreLayout writes them to the game while the column is shown.
    savedSortColumn_ = model_.SortColumn();
    savedReverse_ = model_.IsReverse();
    lastPlayedShown_ = true;
    RebuildColumns();
    // Newest first.
    model_.SetSortColumn(LastPlayedColumn());
    model_.SetReverse(true);
}

// Brings back the sort but leaves the columns standing, so a call must be followed by
// RebuildColumns.
void CServerBrowserView::HideLastPlayed() {
    if (lastPlayedShown_) {
        lastPlayedShown_ = false;
        model_.SetSortColumn(savedSortColumn_);
        model_.SetReverse(savedReverse_);
    }
}

// Needs a game, since game_ is read without a test; the methods that make rows return early when
// there is none. The cells must come out in the order RebuildColumns gives the columns, so a
// column added there needs its cell here, and NameCell has to count it.
ListRow CServerBrowserView::RowOf(const GameServer& server) const {
    ListRow row = MakeServerRow(server, *game_, columnMap_);
    if (lastPlayedShown_) {
        AddLastPlayedCells(row, columnMap_, document_.LastPlayed(server), PlayTimeNow());
    }
    // A watchedTest_ that is not set is never called and marks no server as watched.
    AddWatchedCell(row, columnMap_, watchedTest_ && watchedTest_(server));
    // After the eye's cell, which moved the others on.
    if (const int buddies = BuddiesColumn(); buddies >= 0) {
        AddBuddiesCell(row, buddies, CountBuddies(server, buddies_));
    }
    return row;
}

// The result is -1 when there is no such column, which callers test with >= 0. With five columns
// of the game's own, the eye is 5, "Last played" 6 if shown, and "Buddies" then 7, or 6 without
// it.
int CServerBrowserView::BuddiesColumn() const {
    if (game_ == nullptr || buddies_.Empty()) {
        return -1;
    }
    return EyeColumn() + 1 + (lastPlayedShown_ ? 1 : 0);
}

// Each cell put in ahead of the name's moves it on by one: by 1 with the eye alone, by 3 when both
// other columns are shown. The terms must match the cells RowOf adds.
int CServerBrowserView::NameCell() const {
    // After the eye's cell, the "Last played" cell and the "Buddies" cell.
    return NameCellOf(columnMap_) + 1 + (lastPlayedShown_ ? 1 : 0) + (BuddiesColumn() >= 0 ? 1 : 0);
}

// BuddiesColumn depends on buddies_, so it is asked before and after the change. If the column
// came or went, columns and rows are made anew; if it stays, only the rows are rewritten, and then
// sorted because rewriting does not sort; if it is absent both times, nothing on screen changes.
void CServerBrowserView::SetBuddies(const std::vector<Buddy>& buddies) {
    const bool shown = BuddiesColumn() >= 0;
    buddies_ = BuddyMatcher(buddies);
    if (game_ == nullptr) {
        return;
    }
    if (shown != (BuddiesColumn() >= 0)) {
        RebuildColumns();
        FillList();
        return;
    }
    if (shown) {
        model_.RewriteServers([this](const GameServer& server) { return RowOf(server); });
        model_.Sort();
    }
}

// Only definitions in columnMap_ are written, so hidden ones keep their stored width and place.
void CServerBrowserView::StoreLayout() {
    if (game_ == nullptr) {
        return;
    }
    std::vector<ColumnDefinition>& definitions = game_->GetColumns();
    const QHeaderView* header = horizontalHeader();
    const int count = std::min(static_cast<int>(columnMap_.size()), header->count());
    // Each column's place among the game's own columns: the list's own columns (the eye, "Last
    // played") are not the game's, and wherever they stand the stored order stays as it was.
    std::vector<int> places(static_cast<std::size_t>(count));
    std::iota(places.begin(), places.end(), 0);
    // The list of columns from left to right is turned round into a place for each column. If
    // columns 0, 1 and 2 stand at visual places 3, 1 and 2, then places is 1, 2, 0 and rank is 2,
    // 0, 1.
    std::sort(places.begin(), places.end(),
              [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
    std::vector<int> rank(static_cast<std::size_t>(count));
    for (int place = 0; place < count; ++place) {
        rank[static_cast<std::size_t>(places[static_cast<std::size_t>(place)])] = place;
    }
    for (int column = 0; column < count; ++column) {
        ColumnDefinition& definition =
            definitions[static_cast<std::size_t>(columnMap_[static_cast<std::size_t>(column)])];
        definition.order = rank[static_cast<std::size_t>(column)];
        definition.width = columnWidth(column);
        // A width that was merely fitted counts as known from here on, so FitColumns leaves the
        // column alone afterwards.
        definition.widthKnown = true;
    }
    // The "Last played" column's sort is for its rows only: the list's own sort is kept.
    game_->SetSortColumn(lastPlayedShown_ ? savedSortColumn_ : model_.SortColumn());
    game_->SetReverseSort(lastPlayedShown_ ? savedReverse_ : model_.IsReverse());
}

void CServerBrowserView::FillList() {
    selectionTimer_.stop();
    if (game_ == nullptr) {
        model_.Clear();
        emit StatusCounts(0, 0, 0);
        emit RowSelectionChanged();
        return;
    }
    FollowRecentlyPlayed();
    const std::vector<GameServer*>& visible = document_.GetVisibleServers();
    model_.SetServers(visible, [this](const GameServer& server) { return RowOf(server); });
    FitColumns();
    const PlayerTotals totals = CountPlayers(visible);
    emit StatusCounts(totals.servers, totals.humans, totals.bots);
    emit RowSelectionChanged();
    // The information panes stop showing a server the filter now hides.
    if (const GameServer* selected = document_.GetSelectedServer();
        selected != nullptr &&
        std::find(visible.begin(), visible.end(), selected) == visible.end()) {
        // Cleared before the views are told, because they ask the document for the selected server
        // when the hint arrives.
        document_.SetSelectedServer(nullptr);
        document_.UpdateAllViews(this, HINT_SELECTION_CHANGED);
    }
}

// The eye, "Last played" and "Buddies" lie past the end of columnMap_ and give null, so callers
// pass over them without naming them. The pointer leads into the game's own column list, and a
// change through it changes the game.
ColumnDefinition* CServerBrowserView::DefinitionOf(int column) const {
    if (game_ == nullptr || column < 0 || column >= static_cast<int>(columnMap_.size())) {
        return nullptr;
    }
    return &game_->GetColumns()[static_cast<std::size_t>(
        columnMap_[static_cast<std::size_t>(column)])];
}

// Fits only columns whose width is not yet known, and leaves widthKnown as it is, so they are
// fitted again when the rows change.
void CServerBrowserView::FitColumns() {
    // Without this, OnColumnResized would take the first fit for a person's choice and mark the
    // column as known.
    const QScopedValueRollback sizing(sizingColumns_, true);
    const int longest = fontMetrics().averageCharWidth() * kFittedColumnCharacters;
    for (int column = 0; column < model_.columnCount(); ++column) {
        const ColumnDefinition* definition = DefinitionOf(column);
        if (definition == nullptr || definition->widthKnown) {
            continue;
        }
        // The cells, and the title too where the cells are words rather than pictures.
        int wanted = std::max(definition->width, CellsWidth(column));
        if (model_.Columns()[static_cast<std::size_t>(column)].icon == CellIcon::None) {
            wanted = std::max(wanted, horizontalHeader()->sectionSizeHint(column));
        }
        // With an average character of 7 pixels the limit is 280. A column with a default width of
        // 60 whose widest cell needs 120 gets 120, one whose cell needs 500 gets 280, and a
        // default width of 350 stays 350.
        setColumnWidth(column, std::min(wanted, std::max(definition->width, longest)));
    }
}

int CServerBrowserView::CellsWidth(int column) const {
    std::vector<int> rows(static_cast<std::size_t>(model_.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    const auto longest =
        rows.begin() + static_cast<std::ptrdiff_t>(std::min(kMeasuredCells, rows.size()));
    // Brings just the rows with the longest texts to the front and leaves the rest unsorted.
    // Length only hints at the width on screen, so each of these is then measured. With fewer rows
    // than kMeasuredCells all are measured, and with none the width is 0.
    std::partial_sort(rows.begin(), longest, rows.end(), [&](int a, int b) {
        return model_.Cell(a, column).size() > model_.Cell(b, column).size();
    });
    int width = 0;
    for (auto row = rows.begin(); row != longest; ++row) {
        width = std::max(width, sizeHintForIndex(model_.index(*row, column)).width());
    }
    return width;
}

void CServerBrowserView::OnColumnResized(int column, int width) {
    // A width the person sets stays; the list no longer fits that column.
    if (ColumnDefinition* definition = DefinitionOf(column);
        definition != nullptr && !sizingColumns_) {
        definition->width = width;
        definition->widthKnown = true;
    }
}

void CServerBrowserView::Recount() {
    const PlayerTotals totals = CountPlayers(document_.GetVisibleServers());
    emit StatusCounts(totals.servers, totals.humans, totals.bots);
}

GameServer* CServerBrowserView::ServerAt(int row) {
    return model_.ServerAt(row);
}

// Rows without a record are left out, so the result can be shorter than the rows given and need
// not match them place by place.
std::vector<GameServer*> CServerBrowserView::ServersOf(const std::vector<int>& rows) {
    std::vector<GameServer*> servers;
    servers.reserve(rows.size());
    for (const int row : rows) {
        if (GameServer* server = ServerAt(row)) {
            servers.push_back(server);
        }
    }
    return servers;
}

std::vector<GameServer*> CServerBrowserView::SelectedServers() {
    return ServersOf(SelectedRows());
}

void CServerBrowserView::OnSelectionChanged(const QItemSelection& selected) {
    // A change that only takes rows out of the selection leaves the document's selected server as
    // it was, yet still emits RowSelectionChanged.
    if (!selected.isEmpty()) {
        // Of the rows that became selected, the current one if it is among them, else the last.
        int row = -1;
        const QModelIndex current = currentIndex();
        if (current.isValid() && selected.contains(current)) {
            row = current.row();
        } else {
            // The ranges need not come in row order, so the greatest last row is looked for: rows
            // 2 to 4 and row 9 give 9.
            for (const QItemSelectionRange& range : selected) {
                row = std::max(row, range.bottom());
            }
        }
        document_.SetSelectedServer(ServerAt(row));
        selectionTimer_.start();
    }
    emit RowSelectionChanged();
}

void CServerBrowserView::SendSelection() {
    // The panes read the selected record; while a refresh may write it, they wait.
    if (document_.IsBusy()) {
        // The timer fires once per start, so it is started again and the question comes back after
        // each delay until the document is free.
        selectionTimer_.start();
        return;
    }
    document_.UpdateAllViews(this, HINT_SELECTION_CHANGED);
}

// Sends a waiting notice without the rest of its delay, and does nothing when none waits. If the
// document is busy, SendSelection starts the timer again, so the notice can still be waiting
// afterwards.
void CServerBrowserView::FlushSelection() {
    if (selectionTimer_.isActive()) {
        selectionTimer_.stop();
        SendSelection();
    }
}

// The refresh writes the records and ShowQueriedRows then brings them into the rows. With recount
// set, every row is remade and the totals counted, not just the rows given. Without a game or a
// record nothing is queried and no hint goes out.
void CServerBrowserView::RefreshRows(const std::vector<int>& rows, bool recount) {
    FlushSelection();
    const std::vector<GameServer*> servers = ServersOf(rows);
    if (servers.empty() || game_ == nullptr) {
        return;
    }
    document_.RefreshServers(servers);
    ShowQueriedRows(rows, recount);
}

// The rows given are positions, which hold only until the next sort, so they are rewritten first
// and sorted after. The columns are fitted once the new texts are in, and the other views are told
// last, when the list is up to date.
void CServerBrowserView::ShowQueriedRows(const std::vector<int>& rows, bool allRows) {
    const auto remake = [this](const GameServer& server) { return RowOf(server); };
    if (allRows) {
        model_.RewriteServers(remake);
    } else {
        model_.RewriteServers(rows, remake);
    }
    model_.Sort();
    FitColumns();
    if (allRows) {
        Recount();
    }
    document_.UpdateAllViews(this, HINT_SERVERS_REFRESHED);
}

void CServerBrowserView::RefreshVisibleServers() {
    std::vector<int> rows(static_cast<std::size_t>(model_.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    RefreshRows(rows, true);
}

void CServerBrowserView::RefreshSelectedServers() {
    RefreshRows(SelectedRows(), false);
}

// Only starts the refresh: ShowLiveRows brings results into the list and EndLiveRefresh closes it.
// The result is false when there is no game or no record to query, in which case the document is
// not asked, or when the document itself declines.
bool CServerBrowserView::StartLiveRefresh(bool allRows) {
    FlushSelection();
    std::vector<int> rows;
    if (allRows) {
        rows.resize(static_cast<std::size_t>(model_.RowCount()));
        std::iota(rows.begin(), rows.end(), 0);
    } else {
        rows = SelectedRows();
    }
    const std::vector<GameServer*> servers = ServersOf(rows);
    return game_ != nullptr && !servers.empty() && document_.StartLiveRefresh(servers);
}

// Splits the written servers into those already listed, whose rows are rewritten, and the others,
// which get a new row if the filter admits them. A listed row is not tested against the filter, so
// it stays even if its new data no longer fits.
void CServerBrowserView::ShowLiveRows(const std::vector<GameServer*>& written) {
    if (written.empty() || game_ == nullptr) {
        return;
    }
    // Erasing both tests a row's server and strikes it off, and the search ends once all are
    // found. If A, B and C were written and A and C are listed, B is left over.
    std::unordered_set<const GameServer*> pending(written.begin(), written.end());
    std::vector<int> rows;
    for (int row = 0; row < model_.RowCount() && !pending.empty(); ++row) {
        if (pending.erase(model_.ServerAt(row)) > 0) {
            rows.push_back(row);
        }
    }
    std::vector<GameServer*> added;
    // Goes through written rather than the set, which has no order of its own, so new rows are
    // added in the order given.
    for (GameServer* server : written) {
        if (pending.contains(server) && document_.IsAdmittedByFilter(*server)) {
            added.push_back(server);
        }
    }
    const auto remake = [this](const GameServer& server) { return RowOf(server); };
    // Rewritten before the sort below, while the row numbers just collected still hold.
    model_.RewriteServers(rows, remake);
    model_.AddServers(added, remake);
    model_.Sort();
    FitColumns();
    // The panes follow the selected server's new data.
    if (const GameServer* selected = document_.GetSelectedServer();
        selected != nullptr &&
        std::find(written.begin(), written.end(), selected) != written.end()) {
        document_.UpdateAllViews(this, HINT_SERVERS_REFRESHED);
    }
}

// Touches no row, as ShowLiveRows has its own part in that; the totals are counted only when the
// whole list was refreshed.
void CServerBrowserView::EndLiveRefresh(bool allRows) {
    if (allRows) {
        Recount();
    }
    document_.UpdateAllViews(this, HINT_SERVERS_REFRESHED);
}

// Looks for the very record by its address, so a copy with the same contents finds no row. A
// server that is not listed changes nothing, and the other views are not told.
void CServerBrowserView::RewriteServerRow(const GameServer& server) {
    if (game_ == nullptr) {
        return;
    }
    std::vector<int> rows;
    for (int row = 0; row < model_.RowCount(); ++row) {
        if (ServerAt(row) == &server) {
            rows.push_back(row);
        }
    }
    if (!rows.empty()) {
        ShowQueriedRows(rows, false);
    }
}

void CServerBrowserView::AddSelectedToFavourites() {
    const std::vector<int> rows = SelectedRows();
    const std::vector<GameServer*> servers = ServersOf(rows);
    if (servers.empty() || game_ == nullptr) {
        return;
    }
    CFavouritesDlg dialog(document_.GetFilterTree().GroupNames(), this);
    // The document is asked to add the servers only after the dialog was accepted. If it was
    // cancelled, or the document returns false, the rows stay as they are.
    if (dialog.exec() != QDialog::Accepted ||
        !document_.AddToFavourites(servers, dialog.GroupName())) {
        return;
    }
    // The filter is not applied again, but the rows take the favourites' colour at once.
    model_.RewriteServers(rows, [this](const GameServer& server) { return RowOf(server); });
}

void CServerBrowserView::RemoveSelectedFromFavourites() {
    // Rows stay after Refresh visible even where the filter no longer admits them, so "every
    // listed server" counts rows, not the document's visible list.
    document_.RemoveFromFavourites(SelectedServers(), static_cast<std::size_t>(model_.RowCount()));
}

// Selects every matching row, makes the first one current and returns their number. An empty
// search text is contained in any text, so it matches as well.
int CServerBrowserView::FindServers(const QString& text, bool nameOnly, bool caseSensitive) {
    static const QString kNoMatch = QStringLiteral("No matching servers");
    if (model_.RowCount() == 0) {
        ShowPlainMessage(this, QMessageBox::Information, kNoMatch);
        return 0;
    }
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int columns = model_.columnCount();
    const int nameCell = NameCell();
    const int eye = EyeColumn();
    QItemSelection matches;
    int first = -1;
    int count = 0;
    for (int row = 0; row < model_.RowCount(); ++row) {
        bool match = false;
        if (nameOnly) {
            match = ToDisplayText(model_.Cell(row, nameCell)).contains(text, sensitivity);
        } else {
            // The eye's "1" is no text of the server's.
            for (int column = 0; column < columns && !match; ++column) {
                match = column != eye &&
                        ToDisplayText(model_.Cell(row, column)).contains(text, sensitivity);
            }
        }
        if (match) {
            matches.select(model_.index(row, 0), model_.index(row, std::max(columns - 1, 0)));
            first = first < 0 ? row : first;
            ++count;
        }
    }
    // The matches are applied in one call, so the selection changes once and not row by row. With
    // no match this clears the selection.
    selectionModel()->select(matches,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (count == 0) {
        ShowPlainMessage(this, QMessageBox::Information, kNoMatch);
        return 0;
    }
    const QModelIndex shown = model_.index(first, 0);
    // NoUpdate moves the current row without touching the selection just made. The handler for the
    // current row then makes the first match the document's selected server, in place of the one
    // OnSelectionChanged took.
    selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
    scrollTo(shown);
    setFocus();
    return count;
}

// Finds the record by its address. When it is not listed, the selection stays as it is and the
// result is false.
bool CServerBrowserView::SelectServer(const GameServer& server) {
    for (int row = 0; row < model_.RowCount(); ++row) {
        if (model_.ServerAt(row) == &server) {
            const QModelIndex shown = model_.index(row, 0);
            selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            scrollTo(shown);
            // Passes the new selection on now rather than after the delay, unless the document is
            // busy.
            FlushSelection();
            setFocus();
            return true;
        }
    }
    return false;
}

QString CServerBrowserView::EmptyListText() const {
    return game_ == nullptr
               ? QStringLiteral(u"No game is installed yet: choose Game > Configure Games\u2026")
               : QString();
}

void CServerBrowserView::paintEvent(QPaintEvent* event) {
    SortedTableView::paintEvent(event);
    // A first run without an installed game says in the list what to do.
    if (const QString text = EmptyListText(); !text.isEmpty()) {
        // The table is painted on its viewport, so the text is drawn there as well, and after the
        // base class so that it lies on top.
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(20, 20, -20, -20),
                         Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

void CServerBrowserView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        emit ConnectRequested();
        return;
    }
    // Escape is taken only while a live refresh runs; at other times it goes on to the base class
    // like the keys not handled here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        document_.IsLiveRefreshing()) {
        emit CancelRefreshRequested();
        return;
    }
    SortedTableView::keyPressEvent(event);
}

} // namespace tarnwick::ui
