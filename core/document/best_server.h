#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameDefinition;
class GameServer;

// What the rank of the best server reads of one record.
struct ServerStanding {
    std::string addressKey; // breaks the last ties, so the same records always rank the same
    std::string name;
    int ping = 9999; // the median of the samples that came back; 9999 for a silent server
    double loss = 0; // the share of samples lost, 0 to 1
    int humans = 0;
    int bots = 0;
    int maxPlayers = 0; // 0 when the server never said
    bool passworded = false;
    bool passwordStored = false;
    bool installed = true; // the game has a program for the server's version
};

// Why a server is left out of the rank.
enum class BestExclusion {
    None,
    Silent,
    Full,
    NeedsPassword, // passworded, with no password stored for it
    NotInstalled,
};

// Below this ping a server with humans beats every server without any.
inline constexpr int kBestHumansPingLimit = 150;

ServerStanding StandingOf(const GameServer& server, const GameDefinition& game);
BestExclusion ExclusionOf(const ServerStanding& standing);
// Free slots for a human, or -1 when the server never said its maximum.
int FreeSlotsOf(const ServerStanding& standing);

// The positions of the standings that are not left out, best first: servers with humans under
// kBestHumansPingLimit before all others; then a low ping, where loss counts as extra
// milliseconds and pings within one 20 ms band count alike; then more humans, then more free
// slots, then the lower ping and the address. The same standings always give the same order.
std::vector<std::size_t> RankStandings(const std::vector<ServerStanding>& standings);

// Why a server ranks where it does: "24 ms, 7 humans, 3 free slots" (with ", 20 % loss" after
// the ping when samples were lost, and no free slots when the maximum is unknown).
std::string BestReasons(const ServerStanding& standing);

struct RankedServer {
    GameServer* server = nullptr;
    ServerStanding standing;
};

// The servers ranked, best first, the left-out ones dropped.
std::vector<RankedServer> RankServers(const std::vector<GameServer*>& servers,
                                      const GameDefinition& game);

} // namespace tarnwick
