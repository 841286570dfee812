#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnwick {

// Stored in the settings and reported by every server record: the numbers must not change.
enum GameId : int {
    GAME_QUAKE4 = 0,
    GAME_DOOM3 = 1,
    GAME_PREY = 2,
    GAME_QUAKE3 = 3,
    GAME_ETQW = 4,
    GAME_ET = 5,
    GAME_WARSOW = 6,
};

// The record class that speaks a game's query protocol.
enum class ServerKind { Quake3, ET, Warsow, Doom3, Quake4, ETQW };

struct GameInfo {
    GameId id;
    std::string_view displayName;
    std::string_view shortName; // the name used on command lines
    ServerKind serverKind;
};

// The seven games in GameId order.
inline constexpr std::array<GameInfo, 7> kGames{{
    {GAME_QUAKE4, "Quake 4", "quake4", ServerKind::Quake4},
    {GAME_DOOM3, "Doom 3", "doom3", ServerKind::Doom3},
    {GAME_PREY, "Prey", "prey", ServerKind::Doom3},
    {GAME_QUAKE3, "Quake 3", "quake3", ServerKind::Quake3},
    {GAME_ETQW, "ETQW", "etqw", ServerKind::ETQW},
    {GAME_ET, "Enemy Territory", "et", ServerKind::ET},
    {GAME_WARSOW, "Warsow", "warsow", ServerKind::Warsow},
}};

const GameInfo& GameInfoOf(GameId id);
std::optional<GameId> GameIdFromShortName(std::string_view name);

} // namespace tarnwick
