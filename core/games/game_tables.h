#pragma once

#include "core/base/game_id.h"
#include "core/games/column_definition.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Where a game usually lives on Linux: an executable name looked for on the search path, and
// the directory assumed when it is not found there.
struct LinuxInstall {
    std::string_view executable;
    std::string_view directory;
};

// Everything fixed about a game.
struct GameTraits {
    GameId id;
    std::vector<std::string> playerColumns;
    std::vector<std::string> defaultFilterLevels;
    int defaultSortColumn; // index of "Ping" among the columns shown by default
    bool forceNoSMP;
    std::string_view passwordKey;
    std::string_view maxPlayersKey;
    std::string_view punkBusterKey;
    std::string_view modKey;       // the server setting naming its mod, passed at launch
    std::string_view connectToken; // the command-line words that join a server
    std::string_view windowsExecutable;
    std::string_view windowsDirectory;
    std::vector<LinuxInstall> linuxInstalls; // in order of preference
};

const GameTraits& TraitsOf(GameId id);
// The columns of the game's server list, in order, with their default flags and widths.
std::vector<ColumnDefinition> DefaultColumns(GameId id);

} // namespace tarnwick
