#include "ui/views/player_info_view.h"

#include "core/document/server_browser_doc.h"
#include "core/servers/game_server.h"
#include "ui/text/display_text.h"

namespace tarnwick::ui {

namespace {

SortKind SortKindOf(const std::string& column) {
    return column == "Name" || column == "Clan" ? SortKind::Text : SortKind::WholeNumber;
}

} // namespace

CPlayerInfoView::CPlayerInfoView(CServerBrowserDoc& document, int leftColumnWidth, QWidget* parent)
    : SortedTableView(parent), document_(document), leftColumnWidth_(leftColumnWidth) {
    SetListModel(&model_);
    document_.AddView(this);
}

CPlayerInfoView::~CPlayerInfoView() {
    document_.RemoveView(this);
}

void CPlayerInfoView::OnUpdate(DocumentView* /*sender*/, ViewHint hint) {
    switch (hint) {
    case HINT_GAME_CHANGED:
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
    if (model_.columnCount() == 0) {
        return;
    }
    const int pane = isVisible() ? viewport()->width() : leftColumnWidth_;
    const int width = std::max(0, (pane - 32) / model_.columnCount());
    for (int column = 0; column < model_.columnCount(); ++column) {
        setColumnWidth(column, width);
    }
}

std::optional<QString> CPlayerInfoView::SelectionText() const {
    QStringList lines;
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
            game = document_.GetCurrentGame();
        }
    }
    if (game != nullptr) {
        const std::vector<std::string>& columns = game->GetPlayerColumns();
        rows.reserve(server->players.size());
        for (const InfoMap& player : server->players) {
            ListRow row;
            row.cells.reserve(columns.size());
            for (const std::string& column : columns) {
                row.cells.push_back(player.Get(column, ""));
            }
            rows.push_back(std::move(row));
        }
    }
    model_.SetRows(std::move(rows));
}

} // namespace tarnwick::ui
