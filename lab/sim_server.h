#pragma once

#include "behaviour.h"
#include "lab_game.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::lab {

struct SimPlayer {
    std::string wireName;  // as sent, colour codes included
    std::string plainName; // what a reader shows: "^" + digit removed, "^^" read as one "^"
    int score = 0;         // on a Warsow TV line: the integer between name and score text
    int ping = 0;          // 0 for bots
    bool bot = false;
    std::string tvScore; // Warsow TV viewer lines only: the quoted score text
};

// One simulated game server: what it sends, and what a correct reader should make of it.
struct SimServer {
    LabGame game = LabGame::Quake3;
    Behaviour behaviour = Behaviour::Normal;
    int delayMs = 0; // how long a Slow server waits; 0 means kDefaultSlowDelayMs

    // The info string in wire order; values exactly as sent (colour codes included).
    std::vector<std::pair<std::string, std::string>> info;
    std::vector<SimPlayer> players;

    // Expectations, consistent with info and players.
    bool tv = false;           // GTV3, ETTV or a Warsow TV server
    std::string plainHostname; // sv_hostname without colour codes
    std::string mod;           // gamename (Quake 3, ET) or fs_game (Warsow, "basewsw" when absent)
    std::string map;           // mapname
    std::string gameType;      // g_gametype as sent (numeric for Quake 3 and ET)
    int maxClients = 0;        // sv_maxclients
    int protocol = 0;          // "protocol" (ioquake3 servers of protocol 71: "com_protocol")
    bool passworded = false;   // g_needpass 1
    bool punkbuster = false;   // sv_punkbuster 1
    int variant = 0;           // which form a broken behaviour takes; any value works

    // The value sent under key (exact case), or nothing when the server does not send it.
    std::optional<std::string> Info(std::string_view key) const;
    int BotCount() const;
    int HumanCount() const { return static_cast<int>(players.size()) - BotCount(); }
};

// Length of the player name that AddLongNamePlayer gives, beyond the 127 a reader keeps.
inline constexpr int kLongNameLength = 200;

// A realistic Normal server, the same for the same (game, seed, index) everywhere.
// Servers whose index is 42 modulo 100 carry one player named with kLongNameLength characters.
SimServer GenerateServer(LabGame game, std::uint64_t seed, int index);

// Gives the server a player (or a Warsow TV viewer) whose name has `length` plain characters
// and no colour codes, replacing the first non-bot player when the server is full.
void AddLongNamePlayer(SimServer& server, int length = kLongNameLength);

struct FleetOptions {
    int count = 0;
    std::uint64_t seed = 0;
    int silentPercent = 0; // share of Silent servers
    int brokenPercent =
        0; // share spread evenly over Slow, WrongHeader, Truncated, Empty, Oversized
    int slowDelayMs = 800; // delayMs of the Slow servers
};

// count servers: server i is GenerateServer(game, seed, i) with a behaviour chosen
// deterministically from the seed; the shares are rounded to whole servers.
// Throws std::invalid_argument when a share lies outside 0..100 or both exceed 100 together.
std::vector<SimServer> GenerateFleet(LabGame game, const FleetOptions& options);

} // namespace tarnwick::lab
