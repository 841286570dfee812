#pragma once

#include "core/servers/game_server.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::ui::test {

struct SamplePlayer {
    std::string name;
    std::string score;
    std::string ping;
};

// Gives a Quake 3 record what a query would have left in it: its info pairs, its players and
// its ping.
inline void FillAsQueried(GameServer& server,
                          const std::vector<std::pair<std::string, std::string>>& info,
                          const std::vector<SamplePlayer>& players, int ping) {
    for (const auto& [key, value] : info) {
        server.info.SetAt(key, value);
    }
    for (const SamplePlayer& sample : players) {
        InfoMap player;
        player.SetAt("name", sample.name);
        player.SetAt("score", sample.score);
        player.SetAt("ping", sample.ping);
        server.players.push_back(player);
    }
    server.ping = ping;
    server.info.SetInt("ping", ping);
}

} // namespace tarnwick::ui::test
