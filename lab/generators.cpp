#include "generators.h"

#include <algorithm>

namespace tarnwick::lab::detail {
namespace {

bool Taken(const SimServer& server, const std::string& plainName) {
    return std::any_of(server.players.begin(), server.players.end(),
                       [&](const SimPlayer& p) { return p.plainName == plainName; });
}

} // namespace

int ChooseHumanCount(Prng& prng, int maxClients) {
    const auto kind = prng.Below(100);
    if (kind < 35 || maxClients <= 0) {
        return 0;
    }
    if (kind < 45) {
        return maxClients;
    }
    if (kind < 85) {
        return prng.Between(1, std::max(1, maxClients / 2));
    }
    return prng.Between(1, maxClients);
}

SimText MakeUniquePlayerName(Prng& prng, const SimServer& server) {
    SimText name = MakePlayerName(prng);
    for (int attempt = 0; attempt < 4 && Taken(server, name.plain); ++attempt) {
        name = MakePlayerName(prng);
    }
    return name;
}

void AddPlayers(SimServer& server, Prng& prng, int humans, const BotPlan& bots, int minScore,
                int maxScore) {
    const int room = server.maxClients - humans;
    int botCount = 0;
    if (room > 0 && !bots.names.empty() && prng.Percent(bots.percentOfServers)) {
        botCount = prng.Between(1, std::min(room, 8));
    }
    for (int i = 0; i < humans; ++i) {
        const SimText name = MakeUniquePlayerName(prng, server);
        SimPlayer player;
        player.wireName = name.wire;
        player.plainName = name.plain;
        player.score = prng.Between(minScore, maxScore);
        player.ping = MakeHumanPing(prng);
        server.players.push_back(std::move(player));
    }
    for (int i = 0; i < botCount; ++i) {
        SimText name = MakeBotName(prng, bots.names, bots.prefix);
        for (int attempt = 0; attempt < 4 && Taken(server, name.plain); ++attempt) {
            name = MakeBotName(prng, bots.names, bots.prefix);
        }
        SimPlayer player;
        player.wireName = name.wire;
        player.plainName = name.plain;
        player.score = prng.Between(minScore, maxScore);
        player.ping = 0;
        player.bot = true;
        server.players.push_back(std::move(player));
    }
    // Lines come in client slot order, where bots and humans mix.
    for (std::size_t i = server.players.size(); i > 1; --i) {
        std::swap(server.players[i - 1], server.players[static_cast<std::size_t>(prng.Below(i))]);
    }
}

void MaybeShuffleInfo(SimServer& server, Prng& prng, int percent) {
    if (!prng.Percent(percent)) {
        return;
    }
    auto& info = server.info;
    for (std::size_t i = info.size(); i > 1; --i) {
        std::swap(info[i - 1], info[static_cast<std::size_t>(prng.Below(i))]);
    }
}

} // namespace tarnwick::lab::detail
