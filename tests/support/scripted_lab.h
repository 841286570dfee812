#pragma once

// Lab servers with player lists a test writes: names with colour codes, Latin-1 and UTF-8
// bytes, bots, each server under a name the test chooses.

#include "lab/master_listing.h"
#include "lab/quake3_master_service.h"
#include "lab/scripted_players.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

struct ScriptedServer {
    std::string name; // plain: no colour codes
    std::vector<lab::ScriptedPlayer> players;
    // Pairs sent besides the generated ones.
    std::vector<std::pair<std::string, std::string>> info = {};
};

// A player whose name is sent as `wire` and shown as `plain`.
inline lab::ScriptedPlayer Player(std::string wire, std::string plain, bool bot = false,
                                  int score = 0) {
    lab::ScriptedPlayer player;
    player.name.wire = std::move(wire);
    player.name.plain = std::move(plain);
    player.bot = bot;
    player.score = score;
    return player;
}

inline lab::ScriptedPlayer Bot(std::string name) {
    std::string plain = name;
    return Player(std::move(name), std::move(plain), true);
}

class ScriptedLab {
public:
    ScriptedLab(lab::LabGame game, const std::vector<ScriptedServer>& scripted) {
        for (std::size_t i = 0; i < scripted.size(); ++i) {
            // A server of the usual kind: a TV server hides from the default list.
            lab::SimServer server = lab::GenerateServer(game, 11, static_cast<int>(i));
            for (int index = static_cast<int>(i); server.tv; index += 1000) {
                server = lab::GenerateServer(game, 11, index);
            }
            server.maxClients = std::max<int>(server.maxClients, 16);
            for (auto& [key, value] : server.info) {
                if (key == "sv_hostname" || key == "si_name") {
                    value = scripted[i].name;
                } else if (key == "sv_maxclients" || key == "si_maxPlayers") {
                    value = std::to_string(server.maxClients);
                }
            }
            server.plainHostname = scripted[i].name;
            for (const auto& [key, value] : scripted[i].info) {
                server.info.emplace_back(key, value);
            }
            lab::SetScriptedPlayers(server, scripted[i].players);
            servers.push_back(server);
            farm.Add(server);
        }
        farm.Start();
    }

    // A Quake 3 master listing the servers, beside them.
    std::uint16_t StartMaster() {
        std::vector<lab::ListedServer> listed = lab::ListServers(farm);
        for (lab::ListedServer& entry : listed) {
            entry.protocol = 68; // what the browser's request asks for
        }
        const std::size_t master = farm.AddService(std::make_unique<lab::Quake3MasterService>(
            lab::LabGame::Quake3, std::move(listed), lab::MasterStyle::EotEof));
        return farm.PortOf(master);
    }

    std::string AddressOf(std::size_t i) const { return farm.AddressOf(i); }
    // One "host:port" line per server.
    std::string AddressLines() const {
        std::string lines;
        for (std::size_t i = 0; i < servers.size(); ++i) {
            lines += farm.AddressOf(i) + "\n";
        }
        return lines;
    }

    lab::ServerFarm farm;
    std::vector<lab::SimServer> servers;
};

} // namespace tarnwick::test
