/*
 * Turns server records into a ranking of the best ones to join, in three steps. StandingOf copies
 * what counts from a record into a plain ServerStanding; ExclusionOf judges from that copy alone
 * whether the server is left out; RankStandings sorts the remaining positions by one tuple key.
 * RankServers joins these steps for real records, and BestReasons words a standing for display.
 */
#include "core/document/best_server.h"

#include "core/games/game_definition.h"
#include "core/servers/game_server.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tarnwick {

namespace {

// One lost sample in five costs as much as 40 ms more ping.
constexpr double kLossPenaltyMilliseconds = 200;
// Pings this close play alike, so the players and the free slots decide between them.
constexpr int kPingBandMilliseconds = 20;

// Ping with loss charged on top: 60 ms with a loss of 0.2 gives 60 + 40 = 100. The clamp keeps a
// share outside 0 to 1 from lowering the ping or adding more than 200.
int EffectivePing(const ServerStanding& standing) {
    return standing.ping + static_cast<int>(std::lround(std::clamp(standing.loss, 0.0, 1.0) *
                                                        kLossPenaltyMilliseconds));
}

// Counts where more is better are negated so that one ascending comparison serves the whole key.
// The last place is a view into the standing's addressKey, so a key must not outlive its standing.
auto RankKey(const ServerStanding& standing) {
    const int ping = EffectivePing(standing);
    // The limit is held against the ping with loss included: 120 ms with a loss of 0.2 counts as
    // 160 and misses the first tier despite its humans.
    const int tier = standing.humans > 0 && ping < kBestHumansPingLimit ? 0 : 1;
    // Smaller is better in every place of the key.
    return std::make_tuple(tier, ping / kPingBandMilliseconds, -standing.humans,
                           -FreeSlotsOf(standing), ping, std::string_view(standing.addressKey));
}

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

ServerStanding StandingOf(const GameServer& server, const GameDefinition& game) {
    ServerStanding standing;
    standing.addressKey = server.GetAddressKey();
    standing.name = server.GetName();
    const QueryOutcome outcome = server.LastOutcome();
    // A record not queried yet keeps its stored ping and loss; every other outcome but an answer
    // is treated as silence below.
    const bool answered = outcome == QueryOutcome::Answered || outcome == QueryOutcome::NotQueried;
    standing.ping = answered ? server.ping : GameServer::kNoReply;
    standing.loss = answered ? server.pingSamples.Loss() : 1.0;
    standing.humans = server.GetPlayerCount() - server.bots;
    standing.bots = server.bots;
    standing.maxPlayers = std::max(0, server.info.GetInt(game.GetMaxPlayersKey(), "0"));
    standing.passworded = server.info.GetBool(game.GetPasswordKey(), "0");
    standing.passwordStored = !server.password.empty();
    // A version of its own counts even when the game's usual program was not found.
    const std::string version = server.info.Get("protocol", "");
    const Installations& installations = game.GetInstallations();
    // With an entry for its own version, the server needs no IsInstalled from the game; without
    // one, it does. In both cases the program found for the version must have a path.
    const bool ownEntry = !version.empty() && installations.executables.Contains(version);
    standing.installed =
        !installations.For(version).executable.empty() && (ownEntry || game.IsInstalled());
    return standing;
}

// The first matching reason is the one reported, so a silent server that is also full comes out as
// Silent.
BestExclusion ExclusionOf(const ServerStanding& standing) {
    if (standing.ping < 0 || standing.ping >= GameServer::kNoReply) {
        return BestExclusion::Silent;
    }
    // Bots take no place here: with a maximum of 8, 5 humans and 3 bots, the server is not full
    // and has 3 free slots. A maximum of 0 means unknown and excludes nothing.
    if (standing.maxPlayers > 0 && standing.humans >= standing.maxPlayers) {
        return BestExclusion::Full;
    }
    if (standing.passworded && !standing.passwordStored) {
        return BestExclusion::NeedsPassword;
    }
    if (!standing.installed) {
        return BestExclusion::NotInstalled;
    }
    return BestExclusion::None;
}

int FreeSlotsOf(const ServerStanding& standing) {
    return standing.maxPlayers > 0 ? std::max(0, standing.maxPlayers - standing.humans) : -1;
}

// Sorts positions instead of the standings themselves, so that a caller can use each result to
// index a list that runs parallel to its input.
std::vector<std::size_t> RankStandings(const std::vector<ServerStanding>& standings) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < standings.size(); ++i) {
        if (ExclusionOf(standings[i]) == BestExclusion::None) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&standings](std::size_t a, std::size_t b) {
        return RankKey(standings[a]) < RankKey(standings[b]);
    });
    return order;
}

// Shows the measured ping, not the one with loss added that the rank uses; the loss appears beside
// it unless it rounds to 0 %.
std::string BestReasons(const ServerStanding& standing) {
    std::string reasons = std::to_string(standing.ping) + " ms";
    const int lostPercent = static_cast<int>(std::lround(standing.loss * 100));
    if (lostPercent > 0) {
        reasons += ", " + std::to_string(lostPercent) + " % loss";
    }
    reasons += ", " + Counted(standing.humans, "human", "humans");
    if (standing.bots > 0) {
        reasons += ", " + Counted(standing.bots, "bot", "bots");
    }
    if (const int free = FreeSlotsOf(standing); free >= 0) {
        reasons += ", " + Counted(free, "free slot", "free slots");
    }
    return reasons;
}

std::vector<RankedServer> RankServers(const std::vector<GameServer*>& servers,
                                      const GameDefinition& game) {
    std::vector<ServerStanding> standings;
    standings.reserve(servers.size());
    for (const GameServer* server : servers) {
        standings.push_back(StandingOf(*server, game));
    }
    std::vector<RankedServer> ranked;
    // Position i means the same server in both lists, as one standing was pushed per server.
    // RankStandings has finished before the first pass and yields each position at most once, so
    // moving a standing out disturbs no later step.
    for (std::size_t i : RankStandings(standings)) {
        ranked.push_back({servers[i], std::move(standings[i])});
    }
    return ranked;
}

} // namespace tarnwick
