#pragma once

#include "core/base/game_id.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// Where each game's master is reached unless the settings or the command line say otherwise:
// the best-known public master of each game.
inline constexpr std::uint16_t kQuake3FamilyMasterPort = 27950;
inline constexpr std::uint16_t kDoom3FamilyMasterPort = 27650;

inline constexpr std::string_view kQuake3MasterHost = "master.ioquake3.org";
inline constexpr std::string_view kETMasterHost = "etmaster.idsoftware.com";
inline constexpr std::string_view kWarsowMasterHost = "dpmaster.deathmask.net";
inline constexpr std::string_view kDoom3FamilyMasterHost = "idnet.ua-corp.com";
inline constexpr std::string_view kETQWListUrl = "http://etqw-ipgetter.demonware.net/ipgetter/";

// A UDP master's host and port, or for ETQW the list URL (host and port are then unused).
struct MasterEndpoint {
    std::string host;
    std::uint16_t port = 0;
    std::string url;

    bool operator==(const MasterEndpoint&) const = default;
};

inline MasterEndpoint DefaultMasterEndpoint(GameId game) {
    switch (game) {
    case GAME_QUAKE3:
        return {std::string(kQuake3MasterHost), kQuake3FamilyMasterPort, {}};
    case GAME_ET:
        return {std::string(kETMasterHost), kQuake3FamilyMasterPort, {}};
    case GAME_WARSOW:
        return {std::string(kWarsowMasterHost), kQuake3FamilyMasterPort, {}};
    case GAME_DOOM3:
    case GAME_PREY:
    case GAME_QUAKE4:
        return {std::string(kDoom3FamilyMasterHost), kDoom3FamilyMasterPort, {}};
    case GAME_ETQW:
        return {{}, 0, std::string(kETQWListUrl)};
    }
    return {};
}

} // namespace tarnwick
