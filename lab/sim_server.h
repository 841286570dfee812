#pragma once

#include "lab/behaviour.h"
#include "lab/lab_game.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::lab {

struct SimPlayer {
    std::string wireName;  // as sent, colour codes included
    std::string plainName; // what a reader shows (the Quake 3 or the Doom 3 colour rule)
    int score = 0;         // on a Warsow TV line: the integer between name and score text
    int ping = 0;          // 0 for bots (Doom 3 and Quake 4 have no bots and may still send 0)
    bool bot = false;      // ETQW: the record's bot flag
    std::string tvScore;   // Warsow TV viewer lines only: the quoted score text

    // Doom 3 family records.
    int clientNum = 0;     // the record's client number ("entitynum"), 0 to 31
    int rate = 0;          // Doom 3, Prey and Quake 4 records: sent, never shown
    std::string wireClan;  // Quake 4 and ETQW (not ETQW 1.0 and 1.1); empty for none
    std::string plainClan; // what a reader shows for the clan
};

// One simulated game server: what it sends, and what a correct reader should make of it.
struct SimServer {
    LabGame game = LabGame::Quake3;
    Behaviour behaviour = Behaviour::Normal;
    int delayMs = 0; // how long a Slow server waits; 0 means kDefaultSlowDelayMs

    // The info pairs in wire order; keys and values exactly as sent (colour codes included).
    std::vector<std::pair<std::string, std::string>> info;
    std::vector<SimPlayer> players;

    // Expectations, consistent with info and players.
    bool tv = false;           // GTV3, ETTV, a Warsow TV server, or si_tv / the ETQW TV flag
    std::string plainHostname; // sv_hostname or si_name without colour codes
    std::string mod;           // gamename (Quake 3, ET), fs_game (the others; the game's default
                               // directory when it is absent or empty)
    std::string map;           // mapname or si_map as a reader shows it (ETQW: the bare name)
    std::string gameType;      // g_gametype, si_gametype or si_rules as sent
    std::string shownGameType; // what a reader shows as the game type (Quake 3: named by mod;
                               // ETQW: the mode after "GameRules"; the others: as sent)
    int maxClients = 0;        // sv_maxclients or si_maxPlayers
    // "protocol" (ioquake3 servers of protocol 71: "com_protocol"); for the Doom 3 family the
    // version word: major in the high 16 bits, minor in the low (German builds: minor | 0x8000)
    int protocol = 0;
    std::string versionText; // what a reader shows under "protocol"; empty when nothing is sent
    bool passworded = false; // g_needpass, si_usePass or si_needPass 1
    bool punkbuster = false; // sv_punkbuster 1
    int viewers = 0;         // TV servers of Quake 4 and ETQW
    int maxViewers = 0;
    bool ranked = false; // ETQW
    // What its remote console takes (see rcon_console.h); empty: it takes none.
    std::string rconPassword;
    int variant = 0; // which form a broken behaviour takes; any value works

    // The value sent under key (exact case), or nothing when the server does not send it.
    std::optional<std::string> Info(std::string_view key) const;
    int BotCount() const;
    int HumanCount() const { return static_cast<int>(players.size()) - BotCount(); }
    // The players column a reader shows: viewers over maximum viewers for a Doom 3 family TV
    // server, else "humans+bots / max" when there are bots, else "players / max".
    std::string PlayersText() const;
};

// The server as it is when it has that many human players: its last humans leave, or new ones
// ("Joiner 1", ...) join while a slot is free; bots stay.
SimServer WithHumans(const SimServer& server, int humans);

// Length of the player name that AddLongNamePlayer gives, beyond the 127 a reader keeps.
inline constexpr int kLongNameLength = 200;

// A realistic Normal server, the same for the same (game, seed, index) everywhere, with the
// rcon password DrawRconPassword gives.
// Servers whose index is 42 modulo 100 carry one player named with kLongNameLength characters.
SimServer GenerateServer(LabGame game, std::uint64_t seed, int index);

// Gives the server a player (or a Warsow TV viewer) whose name has `length` plain characters
// and no colour codes, replacing the first non-bot player when the server is full. A Doom 3
// family player gets the first free client number.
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
