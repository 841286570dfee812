// Warsow servers: three protocol generations, text game types, TV servers with viewer lines.

#include "lab/generators.h"

#include <array>
#include <string>

namespace tarnwick::lab::detail {
namespace {

using Names = std::span<const std::string_view>;

// The tests in MapsFor and GenerateWarsow use these spellings. Position ties them to the weights,
// which sum to 103.
constexpr std::array<std::string_view, 7> kGametypes{"dm", "duel", "tdm", "ctf",
                                                     "ca", "race", "bomb"};
constexpr std::array<int, 7> kGametypeWeights{20, 25, 10, 15, 20, 8, 5};

constexpr std::array<std::string_view, 6> kDmMaps{"wdm1",  "wdm4",  "wdm9",
                                                  "wdm11", "wdm15", "wdm17"};
constexpr std::array<std::string_view, 5> kDuelMaps{"wda1", "wda2", "wda3", "wda5", "wdm2"};
constexpr std::array<std::string_view, 4> kCtfMaps{"wctf1", "wctf3", "wctf4", "wctf6"};
constexpr std::array<std::string_view, 3> kCaMaps{"wca1", "wca2", "wca3"};
constexpr std::array<std::string_view, 3> kRaceMaps{"wrace1", "cwrace1", "racesow_1"};
constexpr std::array<std::string_view, 3> kBombMaps{"wbomb1", "wbomb2", "wbomb6"};

// 0.5 servers speak protocol 10, the one the Warsow masters are asked for.
constexpr std::array<int, 3> kProtocols{10, 15, 22};
constexpr std::array<int, 3> kProtocolWeights{20, 50, 30};
constexpr std::array<std::string_view, 3> kVersions{"Warsow 0.5 linux-x86_64 Apr 22 2009",
                                                    "Warsow 1.02 linux-x86_64 Jan 22 2013",
                                                    "Warsow 2.1 linux-x86_64 Oct 30 2016"};

constexpr std::array<std::string_view, 10> kBotNames{"Viciious",    "Sid",   "Monada", "Bigvic",
                                                     "Padpork",     "Jal",   "Slicer", "Mr.Feather",
                                                     "Clairvoyant", "Dexter"};

constexpr std::array<std::string_view, 8> kThemes{"Instagib",      "Duel Arena", "Clan Arena",
                                                  "Race",          "Public",     "CTF Pub",
                                                  "Bomb & Defuse", "Newbies"};
constexpr std::array<std::string_view, 3> kTvThemes{"WarsowTV", "TV Relay", "Cup TV"};

// Returns a view of a constant table, so the result stays valid after the call. "dm" and "tdm"
// have no test of their own and reach the deathmatch list at the end, as would a mode added
// without a branch.
Names MapsFor(std::string_view gametype) {
    if (gametype == "duel") {
        return kDuelMaps;
    }
    if (gametype == "ctf") {
        return kCtfMaps;
    }
    if (gametype == "ca") {
        return kCaMaps;
    }
    if (gametype == "race") {
        return kRaceMaps;
    }
    if (gametype == "bomb") {
        return kBombMaps;
    }
    return kDmMaps;
}

// A TV server lists its viewers as PING "NAME" CHANNEL "SCORE".
void AddViewers(SimServer& s, Prng& prng, int count) {
    for (int i = 0; i < count; ++i) {
        const SimText name = MakeUniquePlayerName(prng, s);
        SimPlayer viewer;
        viewer.wireName = name.wire;
        viewer.plainName = name.plain;
        viewer.ping = MakeHumanPing(prng);
        viewer.score = prng.Between(1, 5);
        viewer.tvScore = std::to_string(prng.Between(0, 40));
        // Stored before the next name is drawn, because MakeUniquePlayerName checks against this
        // list.
        s.players.push_back(std::move(viewer));
    }
}

} // namespace

// Unlike the other generators, this one fills the player list before the pairs, since "clients"
// and "bots" are counted from it. Moving those Put calls above the player step would send zeros.
SimServer GenerateWarsow(Prng& prng) {
    SimServer s;
    const bool tv = prng.Percent(10);
    // Keeps the index and not the value, because it selects the protocol and, further down, the
    // matching version string.
    const std::size_t protocolIndex = prng.Weighted(kProtocolWeights);
    const std::string_view gametype =
        PickWeighted<std::string_view>(prng, kGametypes, kGametypeWeights);
    // A relay gets 32 to 96 places whatever mode it shows; otherwise a duel server has 4 to 8 and
    // other modes 8 to 24.
    const int maxClients = tv                   ? prng.Between(32, 96)
                           : gametype == "duel" ? prng.Between(4, 8)
                                                : prng.Between(8, 24);
    const SimText host = MakeHostname(prng, tv ? Names(kTvThemes) : Names(kThemes));
    const bool sendsFsGame = prng.Percent(85);

    s.plainHostname = host.plain;
    s.tv = tv;
    s.mod = "basewsw";
    s.map = std::string(prng.Pick(MapsFor(gametype)));
    s.gameType = std::string(gametype);
    s.shownGameType = s.gameType;
    s.maxClients = maxClients;
    s.protocol = kProtocols[protocolIndex];
    // Readers are expected to show the number and not the release, so index 1 gives "Protocol 15"
    // although the pair says 1.02.
    s.versionText = "Protocol " + std::to_string(s.protocol);
    s.passworded = !tv && prng.Percent(8);

    if (tv) {
        const int humans = ChooseHumanCount(prng, maxClients);
        AddViewers(s, prng, humans);
    } else {
        const BotPlan bots{20, kBotNames, ""};
        // A duel has two humans at most, but bots are measured against maxClients, so the list can
        // be longer than two.
        const int humans = ChooseHumanCount(prng, gametype == "duel" ? 2 : maxClients);
        AddPlayers(s, prng, humans, bots, 0, 60);
    }

    Put(s, "sv_hostname", host.wire);
    Put(s, "mapname", s.map);
    // Counts bots as well as humans: five humans and three bots give "8" here and "3" in the next
    // pair.
    Put(s, "clients", std::to_string(s.players.size()));
    Put(s, "bots", std::to_string(s.BotCount()));
    Put(s, "sv_maxclients", std::to_string(maxClients));
    Put(s, "g_gametype", s.gameType);
    Put(s, "g_needpass", s.passworded ? "1" : "0");
    Put(s, "protocol", std::to_string(s.protocol));
    Put(s, "version", std::string(kVersions[protocolIndex]));
    // About 15 servers in 100 leave the pair out. s.mod is "basewsw" either way, so the missing
    // key means the default directory.
    if (sendsFsGame) {
        Put(s, "fs_game", "basewsw");
    }
    // As with fs_game, absence has a meaning: about half of the ordinary servers send no tv pair
    // at all.
    if (tv) {
        Put(s, "tv", "1");
    } else if (prng.Percent(50)) {
        Put(s, "tv", "0");
    }
    Put(s, "sv_skilllevel", std::to_string(prng.Between(0, 2)));
    Put(s, "sv_pure", prng.Percent(80) ? "1" : "0");
    Put(s, "g_instagib", prng.Percent(25) ? "1" : "0");
    // The four team modes send a score line; dm, duel, race and relays do not.
    if (!tv && (gametype == "tdm" || gametype == "ctf" || gametype == "ca" || gametype == "bomb")) {
        // Drawn in a statement of its own because the operands of + may be evaluated in either
        // order. With both draws inside one expression, the same sequence could give swapped
        // scores on another compiler.
        const int alpha = prng.Between(0, 9);
        Put(s, "g_match_score",
            "ALPHA: " + std::to_string(alpha) + " BETA: " + std::to_string(prng.Between(0, 9)));
    }
    Put(s, "sv_http", prng.Percent(70) ? "1" : "0");
    // There is no MaybeShuffleInfo call here, so the pairs keep the order in which they were put.
    return s;
}

} // namespace tarnwick::lab::detail
