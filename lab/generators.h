#pragma once

// Internal to the lab: the per-game halves of GenerateServer.

#include "lab/prng.h"
#include "lab/sim_server.h"
#include "lab/sim_text.h"

#include <span>
#include <string>
#include <string_view>

namespace tarnwick::lab::detail {

SimServer GenerateQuake3(Prng& prng);
SimServer GenerateEt(Prng& prng);
SimServer GenerateWarsow(Prng& prng);
SimServer GenerateDoom3(Prng& prng);
SimServer GeneratePrey(Prng& prng);
SimServer GenerateQuake4(Prng& prng);
SimServer GenerateEtqw(Prng& prng);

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

// What a Doom 3 family server puts in its player records.
struct RecordPlan {
    bool clans = false; // Quake 4 and ETQW from 1.2 on
    bool rates = false; // Doom 3, Prey and Quake 4 send a rate
    int botPercent = 0; // chance that the server runs bots (ETQW only)
    std::span<const std::string_view> botNames;
    int zeroPingPercent = 0; // chance of a human shown with ping 0 (a listen server's host)
};

// Adds humans and (maybe) bots as Doom 3 family records: distinct client numbers below 32
// (and below maxClients), in client number order with bots and humans mixed.
void AddRecords(SimServer& server, Prng& prng, int humans, const RecordPlan& plan);

// The version word of a Doom 3 family server: major in the high 16 bits, minor in the low.
constexpr int VersionWord(int major, int minor) {
    return major << 16 | minor;
}
// "major.minor" as a Doom 3 family reader writes it from the word, " DE" for German builds.
std::string RawVersion(int word);

// Puts fs_game as drawn from mods ("" sends no pair, "-" a pair with an empty value) and
// returns the mod a reader shows: the one sent, else the default.
std::string PutFsGame(SimServer& server, Prng& prng, std::span<const std::string_view> mods,
                      std::span<const int> weights, std::string_view defaultMod);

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
