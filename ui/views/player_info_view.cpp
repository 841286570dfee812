/*
 * Lists the players of the document's selected server and refreshes on the document's update
 * hints. RebuildColumns takes the headings from the current game, and Fill replaces all rows from
 * the server's players. A row keeps its player's position in the server's list, since its place in
 * the sorted table says nothing about that, and a buddy mark, which the model's data() turns into
 * bold green text.
 */
#include "ui/views/player_info_view.h"

#include "core/document/server_browser_doc.h"
#include "core/servers/game_server.h"
#include "ui/text/display_text.h"

#include <QBrush>
#include <QFont>
#include <QMenu>

namespace tarnwick::ui {

namespace {

// After a bot's name; bots also sort after the humans.
constexpr std::string_view kBotMark = " (bot)";

// A bit within the row's mark, tested with & wherever it is read.
constexpr std::uint8_t kBuddyMark = 1;

SortKind SortKindOf(const std::string& column) {
    return column == "Name" || column == "Clan" ? SortKind::Text : SortKind::WholeNumber;
}

} // namespace

CPlayerInfoView::CPlayerInfoView(CServerBrowserDoc& document, int leftColumnWidth, QWidget* parent)
    : SortedTableView(parent), document_(document), leftColumnWidth_(leftColumnWidth) {
    SetListModel(&model_);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CPlayerInfoView::ShowPlayerMenu);
    // From here on the document calls OnUpdate; the destructor signs off again, so the document
    // must outlive this view.
    document_.AddView(this);
}

QVariant CPlayerInfoView::PlayerListModel::data(const QModelIndex& index, int role) const {
    // Only the font and the text colour of buddy rows are decided here; every other role and row
    // falls through to the base model.
    if (index.isValid() && index.row() < RowCount() && (Row(index.row()).mark & kBuddyMark) != 0) {
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        if (role == Qt::ForegroundRole) {
            return QBrush(QColor(0x1a, 0x7f, 0x37));
        }
    }
    return SortedListModel::data(index, role);
}

void CPlayerInfoView::SetBuddies(const std::vector<Buddy>& buddies) {
    buddies_ = BuddyMatcher(buddies);
    // The marks are stored in the rows, so a new buddy list shows only once the rows are built
    // again.
    Fill(document_.GetSelectedServer());
}

bool CPlayerInfoView::IsBuddyRow(int row) const {
    return row >= 0 && row < model_.RowCount() && (model_.Row(row).mark & kBuddyMark) != 0;
}

void CPlayerInfoView::ShowPlayerMenu(const QPoint& position) {
    const QModelIndex index = indexAt(position);
    const GameServer* server = document_.GetSelectedServer();
    if (!index.isValid() || server == nullptr) {
        return;
    }
    const auto player = static_cast<std::size_t>(model_.Row(index.row()).data);
    // The stored position is checked against the server's present player list, which may be
    // shorter than when the rows were filled.
    if (player >= server->players.size()) {
        return;
    }
    // Taken from the player's own data rather than the table cell, which for a bot also holds the
    // bot mark. The action keeps a copy, as menu.exec runs an event loop during which the server's
    // data could change.
    const std::string name = server->players[player].Get("name", "");
    QMenu menu(this);
    connect(menu.addAction(tr("Add to &buddies")), &QAction::triggered, this,
            [this, name] { emit AddBuddyRequested(name); });
    menu.exec(viewport()->mapToGlobal(position));
}

CPlayerInfoView::~CPlayerInfoView() {
    document_.RemoveView(this);
}

void CPlayerInfoView::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    switch (hint) {
    case HINT_GAME_CHANGED:
        // Columns come before rows, so that the new rows are shown under the new game's headings.
        RebuildColumns();
        Fill(document_.GetSelectedServer());
        return;
    case HINT_SELECTION_CHANGED:
    case HINT_SERVERS_REFRESHED:
        Fill(document_.GetSelectedServer());
        return;
    default:
        return;
    }
}

void CPlayerInfoView::RebuildColumns() {
    std::vector<ListColumn> columns;
    if (const GameDefinition* game = document_.GetCurrentGame()) {
        for (const std::string& column : game->GetPlayerColumns()) {
            columns.push_back({ToDisplayText(column), SortKindOf(column)});
        }
    }
    model_.SetColumns(std::move(columns));
    // Without a current game there are no columns, and the division below would be by zero.
    if (model_.columnCount() == 0) {
        return;
    }
    // A view not yet shown has no useful width of its own, so the width given to the constructor
    // stands in.
    const int pane = isVisible() ? viewport()->width() : leftColumnWidth_;
    // A pane of 332 with three columns gives (332 - 32) / 3 = 100 for each; a pane narrower than
    // 32 gives 0 instead of a negative width.
    const int width = std::max(0, (pane - 32) / model_.columnCount());
    for (int column = 0; column < model_.columnCount(); ++column) {
        setColumnWidth(column, width);
    }
}

std::optional<QString> CPlayerInfoView::SelectionText() const {
    QStringList lines;
    // One line per selected row with tabs between the fields, read from the same cells the table
    // shows, bot mark included.
    for (const int row : SelectedRows()) {
        QStringList fields;
        for (int column = 0; column < model_.columnCount(); ++column) {
            fields.append(ToDisplayText(model_.Cell(row, column)));
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

void CPlayerInfoView::Fill(const GameServer* server) {
    std::vector<ListRow> rows;
    const GameDefinition* game = nullptr;
    if (server != nullptr) {
        // Prey servers report Doom 3's id; their fields are Doom 3's.
        game = document_.FindGame(server->GetGameId());
        if (game == nullptr) {
            // An id without a definition falls back to the current game's columns. If there is no
            // current game either, the list ends up empty.
            game = document_.GetCurrentGame();
        }
    }
    if (game != nullptr) {
        const std::vector<std::string>& columns = game->GetPlayerColumns();
        rows.reserve(server->players.size());
        for (std::size_t index = 0; index < server->players.size(); ++index) {
            const InfoMap& player = server->players[index];
            ListRow row;
            row.cells.reserve(columns.size());
            row.data = index;
            // A player without a "bot" field counts as human.
            row.sortsLast = player.GetBool("bot", "0");
            // Matched against the name as the server sent it, before the bot mark is added to the
            // cell.
            if (buddies_.Match(player.Get("name", ""))) {
                row.mark = kBuddyMark;
            }
            for (const std::string& column : columns) {
                row.cells.push_back(player.Get(column, ""));
                if (row.sortsLast && column == "Name") {
                    // A bot called Crash shows as "Crash (bot)"; the server's own data is left as
                    // it is.
                    row.cells.back() += kBotMark;
                }
            }
            rows.push_back(std::move(row));
        }
    }
    // Reached without a server too: the empty rows then clear the players of the previous one.
    model_.SetRows(std::move(rows));
}

} // namespace tarnwick::ui
