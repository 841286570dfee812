#pragma once

#include "ui/lists/sorted_list_model.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {
class GameDefinition;
class GameServer;
struct PlayRecord;
} // namespace tarnwick

namespace tarnwick::ui {

// How a server's row is coloured (ListRow::mark).
enum class RowTone : std::uint8_t {
    Normal = 0,
    Full,      // its human players fill every slot
    Favourite, // it belongs to a favourite group (and is not full)
};

// Full wins over favourite: a full server (IsFullServer: its humans fill a known maximum above
// 0); otherwise a server with any favourites entry is a favourite.
RowTone ToneOf(const GameServer& server, const GameDefinition& game);

// The "Loss" cell: the share of the last refresh's ping samples lost ("33 %"), "" before any.
std::string LossCell(const GameServer& server);

// The row of a server for the list columns given (entry i: the index of the game's column
// definition shown in list column i): each cell the server's value of that column's key ("" when
// absent; the "Loss" column LossCell), then one extra cell with the server's name for a name-only
// search; its tone as the mark.
ListRow MakeServerRow(const GameServer& server, const GameDefinition& game,
                      const std::vector<int>& columnMap);
// The extra cell of MakeServerRow.
int NameCellOf(const std::vector<int>& columnMap);

// Gives a row of MakeServerRow the "Last played" column after the list columns (before the
// name cell, which moves one on): when the server was played, relative to now ("" when never),
// and, as the row's last cell, the time itself for sorting. Both in seconds since the epoch.
void AddLastPlayedCells(ListRow& row, const std::vector<int>& columnMap, const PlayRecord* played,
                        std::int64_t now);

// Gives a row of MakeServerRow the eye column's cell ("1" for a watched server, else "") right
// after the list columns, before the cells that follow them (which move one on).
void AddWatchedCell(ListRow& row, const std::vector<int>& columnMap, bool watched);

// Gives a row the "Buddies" cell at the cell index given (the cells from there move one on): the
// number of buddies on the server, "" for none, so that the servers with buddies stand out.
void AddBuddiesCell(ListRow& row, int cell, int buddies);

// The status bar's figures over some servers: how many, their human players and their bots.
struct PlayerTotals {
    int servers = 0;
    int humans = 0;
    int bots = 0;
};
PlayerTotals CountPlayers(std::span<GameServer* const> servers);

} // namespace tarnwick::ui
