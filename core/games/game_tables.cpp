/*
 * Holds the built-in facts about each game and the default columns of its server list. Traits are
 * one shared constant table indexed by GameId, and callers get references into it. Columns are
 * kept as compact constant rows and turned into fresh ColumnDefinition objects on each request, so
 * a game can change its own copy freely. The Doom 3 family shares one column table whose rows are
 * picked by a bit mask, while Quake 3, Enemy Territory and Warsow have a table each.
 */
#include "core/games/game_tables.h"

#include <array>
#include <cstdint>

namespace tarnwick {

namespace {

// Row order matters: TraitsOf uses the numeric GameId as the index, and the id at the start of
// each row is not checked against it. A new game needs its row at the position of its id and a
// larger array size.
const std::array<GameTraits, 7>& AllTraits() {
    // Built on the first call and kept until the program ends, so references and views into it
    // stay valid, and code running during static initialisation can use it too.
    static const std::array<GameTraits, 7> traits{{
        {GAME_QUAKE4,
         {"Name", "Clan", "Ping"},
         {"fs_game", "gamename", "si_gametype", "si_map"},
         7,
         false,
         "si_usepass",
         "si_maxplayers",
         "sv_punkbuster",
         "fs_game",
         "+connect",
         "quake4.exe",
         "C:\\Program Files\\id Software\\Quake 4\\",
         {{"quake4", "/usr/local/games/quake4"}}},
        {GAME_DOOM3,
         {"Name", "Ping"},
         {"fs_game", "gamename", "si_gametype", "si_map"},
         7,
         false,
         "si_usepass",
         "si_maxplayers",
         "sv_punkbuster",
         "fs_game",
         "+connect",
         "doom3.exe",
         "C:\\Program Files\\Doom 3\\",
         {{"dhewm3", "/usr/games"}, {"doom3", "/usr/local/games/doom3"}}},
        {GAME_PREY,
         {"Name", "Ping"},
         {"fs_game", "gamename", "si_gametype", "si_map"},
         7,
         false,
         "si_usepass",
         "si_maxplayers",
         "sv_punkbuster",
         "fs_game",
         "+connect",
         "prey.exe",
         "C:\\Program Files\\Human Head\\Prey\\",
         {{"prey", "/usr/local/games/prey"}}},
        {GAME_QUAKE3,
         {"Name", "Score", "Ping"},
         {"gamename", "g_gametype", "mapname"},
         8,
         true,
         "g_needpass",
         "sv_maxclients",
         "sv_punkbuster",
         "gamename",
         "+connect",
         "quake3.exe",
         "C:\\Program Files\\id Software\\Quake III Arena\\",
         {{"ioquake3", "/usr/games"}, {"quake3", "/usr/local/games/quake3"}}},
        {GAME_ETQW,
         {"Name", "Clan", "Ping", "Bot"},
         {"ranked", "fs_game", "si_rules", "si_map"},
         7,
         false,
         "si_needpass",
         "si_maxplayers",
         "sv_punkbuster",
         "fs_game",
         "+set net_autoConnectServer",
         "etqw.exe",
         "C:\\Program Files\\id Software\\Enemy Territory - QUAKE Wars\\",
         {{"etqw", "/usr/local/games/etqw"}}},
        {GAME_ET,
         {"Name", "Ping"},
         {"gamename", "g_gametype", "mapname"},
         8,
         false,
         "g_needpass",
         "sv_maxclients",
         "sv_punkbuster",
         "gamename",
         "+connect",
         "et.exe",
         "C:\\Program Files\\id Software\\Wolfenstein - Enemy Territory\\",
         {{"etl", "/usr/local/bin"}, {"et", "/usr/local/games/enemy-territory"}}},
        {GAME_WARSOW,
         {"Name", "Score", "Ping"},
         {"g_gametype", "mapname"},
         7,
         false,
         "g_needpass",
         "sv_maxclients",
         "sv_punkbuster",
         "fs_game",
         "+connect",
         "warsow_x86.exe",
         "C:\\Program Files\\Warsow",
         {{"warsow", "/usr/local/games/warsow"}}},
    }};
    return traits;
}

// Games a Doom 3 family column row belongs to.
enum GameMask : std::uint8_t {
    // Each game's bit is 1 shifted by its GameId, the same shift ColumnsFor uses for its test. The
    // 8-bit type has room for ids 0 to 7; a larger id in this enum would need a wider type here
    // and in ColumnRow.
    kQuake4 = 1 << GAME_QUAKE4,
    kDoom3 = 1 << GAME_DOOM3,
    kPrey = 1 << GAME_PREY,
    kETQW = 1 << GAME_ETQW,
    kDoom3Family = kQuake4 | kDoom3 | kPrey | kETQW,
};

// Rows are filled by position, and the order differs from ColumnDefinition: title comes before
// key, and width before the flags. A row that names no games belongs to the whole Doom 3 family;
// the tables of the other games leave that default in place and are read without the mask.
struct ColumnRow {
    const char* title;
    const char* key;
    int width;
    bool hidden;
    bool numeric;
    std::uint8_t games = kDoom3Family;
};

// Row order is the default column order. Two rows may share a title when the setting differs by
// game, as with "Passworded", provided their masks do not overlap; otherwise one game would show
// both. Of the 22 rows Quake 4 gets 19, ETQW 15, and Doom 3 and Prey 14 each.
constexpr ColumnRow kDoom3FamilyColumns[] = {
    {"Nationality", "nationality", 22, false, false},
    {"Passworded", "si_needpass", 50, true, true, kETQW},
    {"Passworded", "si_usepass", 50, true, true, kQuake4 | kDoom3 | kPrey},
    {"Punkbuster", "sv_punkbuster", 50, true, true},
    {"Server IP", "server", 80, false, false},
    {"Rules", "si_rules", 50, false, false, kETQW},
    {"Gametype", "si_gametype", 50, false, false, kQuake4 | kDoom3 | kPrey},
    {"Name", "si_name", 150, false, false},
    {"Map", "si_map", 100, false, false},
    {"Mod", "fs_game", 50, false, false},
    {"Players", "players", 50, false, true},
    {"Ping", "ping", 50, false, true},
    {"BuyMode", "si_isbuyingenabled", 50, true, true, kQuake4},
    {"Mode", "si_mode", 50, false, false, kQuake4},
    {"Spectators", "si_spectators", 50, true, true},
    {"SSD", "net_serversnapshotdelay", 50, false, true, kQuake4},
    {"FPS", "si_fps", 50, false, true, kQuake4},
    {"Version", "si_version", 50, true, false},
    {"Modes", "si_modes", 50, true, false, kQuake4},
    {"Allow Voting", "si_allowvoting", 50, true, true},
    {"Bots Enabled", "bot_enable", 50, true, true, kETQW},
    {"Loss", kLossColumnKey, 50, true, true},
};

// Unlike in the Doom 3 family, "Passworded" is shown by default here, is narrow, and sorts as text
// rather than as a number.
constexpr ColumnRow kQuake3Columns[] = {
    {"Nationality", "nationality", 22, false, false},
    {"Passworded", "g_needpass", 22, false, false},
    {"Punkbuster", "sv_punkbuster", 50, true, true},
    {"Server IP", "server", 80, false, false},
    {"Gametype", "g_gametype", 50, false, false},
    {"Name", "sv_hostname", 150, false, false},
    {"Map", "mapname", 100, false, false},
    {"Game Name", "gamename", 50, false, false},
    {"Players", "players", 50, false, true},
    {"Ping", "ping", 50, false, true},
    {"Gameplay", "server_gameplay", 50, false, false},
    {"Max Rate", "sv_maxrate", 50, true, true},
    {"Min Ping", "sv_minping", 50, false, true},
    {"Max Ping", "sv_maxping", 50, false, true},
    {"Server FPS", "sv_fps", 50, true, true},
    {"Mode", "mode_current", 50, true, false},
    {"Loss", kLossColumnKey, 50, true, true},
};

// Differs from the Quake 3 table by leaving out Gameplay, Server FPS and Mode and adding Allow
// Anon and Flood Protection, so 17 - 3 + 2 = 16 rows. Shared columns are repeated, so a change to
// one of them has to be made in both tables.
constexpr ColumnRow kETColumns[] = {
    {"Nationality", "nationality", 22, false, false},
    {"Passworded", "g_needpass", 22, false, false},
    {"Punkbuster", "sv_punkbuster", 50, true, true},
    {"Server IP", "server", 80, false, false},
    {"Gametype", "g_gametype", 50, false, false},
    {"Name", "sv_hostname", 150, false, false},
    {"Map", "mapname", 100, false, false},
    {"Game Name", "gamename", 50, false, false},
    {"Players", "players", 50, false, true},
    {"Ping", "ping", 50, false, true},
    {"Max Rate", "sv_maxrate", 50, true, true},
    {"Min Ping", "sv_minping", 50, false, true},
    {"Max Ping", "sv_maxping", 50, false, true},
    {"Allow Anon", "sv_allowanonymous", 50, true, true},
    {"Flood Protection", "sv_floodprotect", 50, true, true},
    {"Loss", kLossColumnKey, 50, true, true},
};

// There is no Punkbuster column, although the game's traits do name a setting for it. Mod and Game
// Name are both present but hidden at first.
constexpr ColumnRow kWarsowColumns[] = {
    {"Nationality", "nationality", 22, false, false},
    {"Passworded", "g_needpass", 22, false, false},
    {"Server IP", "server", 80, false, false},
    {"Gametype", "g_gametype", 50, false, false},
    {"Name", "sv_hostname", 150, false, false},
    {"Map", "mapname", 100, false, false},
    {"Mod", "fs_game", 50, true, false},
    {"Game Name", "gamename", 50, true, false},
    {"Players", "players", 50, false, true},
    {"Ping", "ping", 50, false, true},
    {"Instagib", "g_instagib", 50, true, true},
    {"Antilag", "g_antilag", 50, true, true},
    {"Loss", kLossColumnKey, 50, true, true},
};

// The array is taken by reference so that N is deduced and the loop covers exactly the rows of the
// table given. With filter false the mask is ignored, which the tables outside the Doom 3 family
// rely on: their rows carry the family's default mask, and testing it would drop them all.
template <std::size_t N>
std::vector<ColumnDefinition> ColumnsFor(GameId id, const ColumnRow (&rows)[N], bool filter) {
    std::vector<ColumnDefinition> columns;
    for (const ColumnRow& row : rows) {
        // For Quake 4 the "Rules" row is skipped, since its mask holds only the ETQW bit and the
        // AND gives 0; a row with the default mask passes for each of the four family games.
        if (filter && (row.games & (1u << id)) == 0) {
            continue;
        }
        // The fields are reordered here from the row's layout to that of ColumnDefinition; hidden
        // and numeric are both bool, so swapping them would still compile. Order -1 marks a
        // position never stored, and widthKnown keeps its default false, so the row's width is
        // just a starting value.
        columns.push_back({row.key, row.title, row.numeric, row.hidden, -1, row.width});
    }
    return columns;
}

} // namespace

const GameTraits& TraitsOf(GameId id) {
    // at() checks the index and throws std::out_of_range for an id beyond the table instead of
    // reading past its end.
    return AllTraits().at(static_cast<std::size_t>(id));
}

std::vector<ColumnDefinition> DefaultColumns(GameId id) {
    // A game added to the Doom 3 family needs a case here as well as a bit in GameMask, and that
    // bit in the mask of each row it should show.
    switch (id) {
    case GAME_QUAKE4:
    case GAME_DOOM3:
    case GAME_PREY:
    case GAME_ETQW:
        return ColumnsFor(id, kDoom3FamilyColumns, true);
    case GAME_QUAKE3:
        return ColumnsFor(id, kQuake3Columns, false);
    case GAME_ET:
        return ColumnsFor(id, kETColumns, false);
    case GAME_WARSOW:
        return ColumnsFor(id, kWarsowColumns, false);
    }
    // Reached only for a value that is none of the cases above; it gives a list without columns.
    return {};
}

} // namespace tarnwick
