#pragma once

#include "core/servers/game_server.h"

#include <string>

namespace tarnwick::fuzz {

// A datagram through a record's protocol, as a query takes it, and every getter a view asks.
inline void ParseReply(GameServer& server, const std::string& datagram) {
    server.BeginQuery();
    if (server.IsResponse(datagram)) {
        server.ParseResponse(datagram);
    }
    (void)server.GetName();
    (void)server.GetMap();
    (void)server.GetGameType();
    (void)server.GetMod();
    (void)server.IsTV();
}

} // namespace tarnwick::fuzz
