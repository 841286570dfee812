#pragma once

#include "core/base/game_id.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// What a search of the local network sends for one game, and where: the game's own info
// request to the ports its servers usually listen on.
struct LanProbe {
    std::string request;              // the request a refresh sends a server of the game
    std::vector<std::uint16_t> ports; // the usual ports of the game's servers, each once
    bool ipv6 = false;                // whether the game's servers may be found over IPv6
};

// The probe of a game; no request and no ports for a game this build cannot query.
LanProbe LanProbeFor(GameId game);

// Whether a datagram answers the probe: it is the reply the game's servers give to a query.
bool IsLanAnswer(GameId game, std::string_view datagram);

} // namespace tarnwick
