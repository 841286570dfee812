#pragma once

#include "core/masters/master_server.h"

#include <cstdlib>

namespace tarnwick::fuzz {

// Every new record is listed and found under its address; nothing else was added.
inline void CheckMasterList(const MasterServer& master) {
    for (const GameServer* server : master.NewServers()) {
        if (master.FindServer(server->GetHost(), server->GetPort()) != server) {
            std::abort();
        }
    }
    if (master.NewServers().size() != master.Servers().size()) {
        std::abort();
    }
}

} // namespace tarnwick::fuzz
