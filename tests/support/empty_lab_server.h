#pragma once

#include "lab/sim_server.h"

#include <string>

namespace tarnwick::test {

// A Quake 3 lab server of the game's own mod (no mod to pass at launch) with slots for
// maxClients players and none playing; its name and map as given (the generated ones when
// empty). The farm's SetHumans then fills it.
inline lab::SimServer EmptyLabServer(int maxClients, const std::string& name = {},
                                     const std::string& map = {}) {
    lab::SimServer server = lab::GenerateServer(lab::LabGame::Quake3, 7, 3);
    server.maxClients = maxClients;
    server.players.clear();
    for (auto& [key, value] : server.info) {
        if (key == "sv_maxclients") {
            value = std::to_string(maxClients);
        } else if (key == "gamename" || key == "game") {
            value = "baseq3";
        } else if (key == "sv_hostname" && !name.empty()) {
            value = name;
        } else if (key == "mapname" && !map.empty()) {
            value = map;
        }
    }
    return server;
}

} // namespace tarnwick::test
