#pragma once

// Internal to the lab: the per-game halves of GenerateServer.

#include "prng.h"
#include "sim_server.h"
#include "sim_text.h"

#include <span>
#include <string>
#include <string_view>

namespace tarnwick::lab::detail {

SimServer GenerateQuake3(Prng& prng);
SimServer GenerateEt(Prng& prng);
SimServer GenerateWarsow(Prng& prng);

// Appends an info pair in wire order.
inline void Put(SimServer& server, std::string key, std::string value) {
    server.info.emplace_back(std::move(key), std::move(value));
}

// How many humans play: often none, sometimes a full server, else mostly the lower half.
int ChooseHumanCount(Prng& prng, int maxClients);

struct BotPlan {
    int percentOfServers = 0; // chance that a server runs bots at all
    std::span<const std::string_view> names;
    std::string_view prefix; // e.g. "[BOT]" in its own colour; empty for plain names
};

// Adds humans and (maybe) bots with scores in [minScore, maxScore], in slot order
// (bots and humans mixed), never more than maxClients players.
void AddPlayers(SimServer& server, Prng& prng, int humans, const BotPlan& bots, int minScore,
                int maxScore);

// A player name not yet taken on the server (a few tries; a clash is possible but rare).
SimText MakeUniquePlayerName(Prng& prng, const SimServer& server);

// Some servers send their keys in another order (ioquake3 reorders them between replies).
void MaybeShuffleInfo(SimServer& server, Prng& prng, int percent);

// Picks by parallel value and weight tables.
template <typename T>
const T& PickWeighted(Prng& prng, std::span<const T> values, std::span<const int> weights) {
    return values[prng.Weighted(weights)];
}

} // namespace tarnwick::lab::detail
