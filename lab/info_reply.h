#pragma once

#include "lab/sim_server.h"

#include <string>
#include <string_view>

namespace tarnwick::lab {

// The "infoResponse" a Quake 3 or Enemy Territory server sends to "getinfo": the short info
// string of the engine's usual keys (host name, map, "clients", the maximum, game type, ...)
// and "challenge" when the request carried one. Keys come in the order a real server gives
// them: it puts each new key in front, so the first key it sets (the challenge) ends the text.
// No newline ends the reply, as on the wire.
std::string Quake3InfoResponse(const SimServer& server, std::string_view challenge);

} // namespace tarnwick::lab
