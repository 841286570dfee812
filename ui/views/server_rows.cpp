/*
 * Turns server records into list rows of text cells and a colour mark, and sums the player
 * figures. A row starts as the list columns plus the server's name; the Add functions then insert
 * their cells behind the list columns, moving the name further on. Their positions depend on the
 * order of calls.
 */
#include "ui/views/server_rows.h"

#include "core/document/server_filter.h"
#include "core/games/game_definition.h"
#include "core/history/last_played_text.h"
#include "core/history/play_history.h"
#include "core/servers/game_server.h"

namespace tarnwick::ui {

// The full test comes first, so a full server in a favourite group is still marked Full.
RowTone ToneOf(const GameServer& server, const GameDefinition& game) {
    if (IsFullServer(server, game)) {
        return RowTone::Full;
    }
    return server.favourites.GetCount() > 0 ? RowTone::Favourite : RowTone::Normal;
}

std::string LossCell(const GameServer& server) {
    // Empty until a refresh took samples (a record read from the list file has none).
    const PingSamples& samples = server.pingSamples;
    return samples.sent > 0 ? std::to_string(samples.LossPercent()) + " %" : std::string();
}

ListRow MakeServerRow(const GameServer& server, const GameDefinition& game,
                      const std::vector<int>& columnMap) {
    ListRow row;
    row.cells.reserve(columnMap.size() + 1);
    const std::vector<ColumnDefinition>& columns = game.GetColumns();
    for (const int definition : columnMap) {
        // Entries of columnMap index the game's columns unchecked, so the map must have been built
        // for this same game.
        const std::string& key = columns[static_cast<std::size_t>(definition)].key;
        row.cells.push_back(key == kLossColumnKey ? LossCell(server) : server.info.Get(key, ""));
    }
    row.cells.push_back(server.GetName());
    row.mark = static_cast<std::uint8_t>(ToneOf(server, game));
    return row;
}

int NameCellOf(const std::vector<int>& columnMap) {
    return static_cast<int>(columnMap.size());
}

void AddLastPlayedCells(ListRow& row, const std::vector<int>& columnMap, const PlayRecord* played,
                        std::int64_t now) {
    // With 3 list columns the text goes to cell 3, the name moves to 4 and the time becomes 5. A
    // later AddWatchedCell inserts at 3 again, so the eye cell lands before this text.
    const auto at = row.cells.begin() + static_cast<std::ptrdiff_t>(columnMap.size());
    row.cells.insert(at, played != nullptr ? LastPlayedText(played->time, now) : std::string());
    row.cells.push_back(played != nullptr ? std::to_string(played->time) : std::string());
}

void AddWatchedCell(ListRow& row, const std::vector<int>& columnMap, bool watched) {
    const auto at = row.cells.begin() + static_cast<std::ptrdiff_t>(columnMap.size());
    row.cells.insert(at, watched ? "1" : "");
}

void AddBuddiesCell(ListRow& row, int cell, int buddies) {
    row.cells.insert(row.cells.begin() + cell,
                     buddies > 0 ? std::to_string(buddies) : std::string());
}

PlayerTotals CountPlayers(std::span<GameServer* const> servers) {
    PlayerTotals totals;
    totals.servers = static_cast<int>(servers.size());
    for (const GameServer* server : servers) {
        // The player count includes bots: 10 players with 4 bots add 6 humans.
        totals.humans += server->GetPlayerCount() - server->bots;
        totals.bots += server->bots;
    }
    return totals;
}

} // namespace tarnwick::ui
