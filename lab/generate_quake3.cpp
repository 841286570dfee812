// Quake 3 servers: id 1.32 and ioquake3 engines, baseq3 and the common mods, GTV3 relays.

#include "lab/generators.h"

#include <array>
#include <string>

namespace tarnwick::lab::detail {
namespace {

using Names = std::span<const std::string_view>;

// One mod with the modes and maps it is seen with. gametypes and gametypeWeights are matched by
// position and need equal lengths. The spans own nothing, so they must point at arrays that
// outlive the table, as the constants below do.
struct Mod {
    std::string_view gamename;
    std::span<const int> gametypes;
    std::span<const int> gametypeWeights;
    Names maps;
    std::string_view gameversion; // sent as "gameversion" when not empty
};

constexpr std::array<std::string_view, 14> kBaseMaps{
    "q3dm1",  "q3dm2",  "q3dm3",  "q3dm6",      "q3dm7",      "q3dm8",      "q3dm11",
    "q3dm13", "q3dm17", "q3dm19", "q3tourney2", "q3tourney4", "q3tourney6", "q3ctf4"};
// Used for baseq3 in mode 4 alone; the other mods keep their capture maps in their general lists.
constexpr std::array<std::string_view, 5> kBaseCtfMaps{"q3ctf1", "q3ctf2", "q3ctf3", "q3ctf4",
                                                       "q3tourney6_ctf"};
constexpr std::array<std::string_view, 9> kCpmaMaps{"cpm22",        "cpm3a",      "cpm1a",
                                                    "cpm4",         "pro-q3dm6",  "pro-q3tourney4",
                                                    "ztn3tourney1", "hub3aeroq3", "cpmctf1"};
constexpr std::array<std::string_view, 6> kOspMaps{"pro-q3dm6",      "pro-q3dm13", "pro-q3tourney2",
                                                   "pro-q3tourney4", "q3dm17",     "ospdm1"};
constexpr std::array<std::string_view, 8> kUrtMaps{"ut4_turnpike", "ut4_abbey",   "ut4_casa",
                                                   "ut4_uptown",   "ut4_algiers", "ut4_prague",
                                                   "ut4_tombs",    "ut4_kingdom"};
constexpr std::array<std::string_view, 5> kThreewaveMaps{"q3wcp1", "q3wcp9", "q3wcp14", "q3wxs1",
                                                         "q3w2"};
constexpr std::array<std::string_view, 5> kArenaMaps{"ra3map1", "ra3map2", "ra3map11", "ra3map20",
                                                     "ra3cm1"};
constexpr std::array<std::string_view, 5> kXpMaps{"q3dm17", "q3dm6", "q3ctf1", "q3tourney2",
                                                  "13dream"};

constexpr std::array<int, 6> kBaseTypes{0, 1, 2, 3, 4, 5};
constexpr std::array<int, 6> kBaseWeights{40, 20, 2, 15, 20, 1};
// Mode numbers may be negative: -1 is valid here, so code that indexes a table by mode has to
// check the lower bound as well.
constexpr std::array<int, 11> kCpmaTypes{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<int, 11> kCpmaWeights{3, 10, 35, 5, 15, 10, 12, 5, 3, 1, 1};
constexpr std::array<int, 5> kOspTypes{0, 1, 3, 4, 5};
constexpr std::array<int, 5> kOspWeights{15, 40, 25, 10, 10};
constexpr std::array<int, 10> kUrtTypes{0, 1, 3, 4, 5, 6, 7, 8, 9, 10};
// These weights sum to 102 and the Threewave ones to 85. What counts is the share within one list,
// not the sum.
constexpr std::array<int, 10> kUrtWeights{5, 2, 15, 30, 5, 5, 25, 10, 3, 2};
constexpr std::array<int, 7> kThreewaveTypes{0, 3, 4, 5, 9, 10, 11};
constexpr std::array<int, 7> kThreewaveWeights{5, 5, 20, 10, 15, 20, 10};
constexpr std::array<int, 2> kArenaTypes{8, 0};
constexpr std::array<int, 2> kArenaWeights{85, 15};
constexpr std::array<int, 5> kXpTypes{0, 1, 3, 4, 8};
constexpr std::array<int, 5> kXpWeights{35, 10, 15, 25, 15};

// The order matters: a relay picks among the first three rows by index, so baseq3, cpma and osp
// have to stay at the top. The rows also match kModWeights by position.
constexpr std::array<Mod, 7> kMods{{
    {"baseq3", kBaseTypes, kBaseWeights, kBaseMaps, ""},
    {"cpma", kCpmaTypes, kCpmaWeights, kCpmaMaps, "1.52"},
    {"osp", kOspTypes, kOspWeights, kOspMaps, "OSP v1.03a"},
    {"q3ut4", kUrtTypes, kUrtWeights, kUrtMaps, ""},
    {"threewave", kThreewaveTypes, kThreewaveWeights, kThreewaveMaps, "Threewave CTF 1.6"},
    {"arena", kArenaTypes, kArenaWeights, kArenaMaps, "RA3 1.76"},
    {"excessiveplus", kXpTypes, kXpWeights, kXpMaps, ""},
}};
constexpr std::array<int, 7> kModWeights{35, 15, 12, 15, 5, 6, 7};

// The start of these strings has a meaning. GenerateQuake3 takes a version beginning with "Q3 " as
// the id engine, and "ioq3" does not match.
constexpr std::array<std::string_view, 4> kVersions68{
    "Q3 1.32b linux-i386 Nov 14 2002", "Q3 1.32c linux-i386 May  8 2006",
    "Q3 1.32c win-x86 May  8 2006", "ioq3 1.36_GIT_05fcd01f-2019-11-28 linux-x86_64 Nov 28 2019"};
constexpr std::array<std::string_view, 2> kVersions71{
    "ioq3 1.36+u20221123.70d07d9+dfsg-1/Debian linux-x86_64 Jan  8 2023",
    "ioq3 1.36_GIT_f2c61c14-2020-02-11 linux-x86_64 Feb 11 2020"};
constexpr std::array<std::string_view, 2> kUrtVersions{
    "ioq3 1.35 urt 4.1.1 linux-i386 Jul 13 2012", "ioq3 1.35 urt 4.3.4 linux-x86_64 Jun 12 2018"};

constexpr std::array<std::string_view, 16> kBotNames{
    "Sarge",  "Grunt", "Visor",  "Doom",  "Major", "Anarki", "Klesk", "Xaero",
    "Hunter", "Orbb",  "Ranger", "Razor", "Slash", "Keel",   "Lucy",  "Bitterman"};

constexpr std::array<std::string_view, 12> kThemes{
    "Public FFA",    "Instagib", "Rail Arena", "CTF",        "Duel",     "Team DM",
    "Noob Friendly", "Fragfest", "Pro Match",  "Clan Arena", "Training", "Freeze Tag"};
constexpr std::array<std::string_view, 4> kTvThemes{"GTV Relay", "Cup Finals TV", "Match TV",
                                                    "Live Duels"};

// What a reader shows for a numeric g_gametype: the base names, or those of the mods that
// number their own modes.
std::string ShownGameType(std::string_view mod, int n) {
    static constexpr std::array<std::string_view, 8> kBaseNames{
        "FFA", "Tourney", "SP", "TDM", "CTF", "1F CTF", "Obelisk", "Harvester"};
    const std::string number = std::to_string(n);
    // The lower bound keeps cpma's -1 from indexing before the table. Numbers from 8 up have no
    // base name and stay digits.
    const std::string base = n >= 0 && n < 8 ? std::string(kBaseNames[n]) : number;
    // Searches the pairs in order and returns the name for n, or the given fallback. It returns a
    // new string in both cases, so the result does not depend on how long the pairs live.
    const auto named = [&](std::span<const std::pair<int, std::string_view>> names,
                           const std::string& otherwise) {
        for (const auto& [value, name] : names) {
            if (value == n) {
                return std::string(name);
            }
        }
        return otherwise;
    };
    if (mod == "arena") {
        // The temporary array lives until the full expression ends, long enough for the search.
        // Mode 0, the other one arena draws, is not in it and comes out as "FFA".
        return named(std::array<std::pair<int, std::string_view>, 1>{{{8, "RA3"}}}, base);
    }
    if (mod == "excessiveplus") {
        return named(std::array<std::pair<int, std::string_view>, 1>{{{8, "Freezetag"}}}, base);
    }
    if (mod == "cpma" || mod == "osp") {
        // These entries take precedence over the base names: 5 is "CA" here where the base table
        // has "1F CTF". Modes 0, 1, 3 and 4 are absent and keep their base names.
        static constexpr std::array<std::pair<int, std::string_view>, 7> kNames{{
            {-1, "Hoonymode"},
            {2, "DA"},
            {5, "CA"},
            {6, "Freezetag"},
            {7, "CTFS"},
            {8, "NTF"},
            {9, "2v2"},
        }};
        return named(kNames, base);
    }
    if (mod == "q3ut4") {
        // Names 0 to 8 in full. Modes 9 and 10, which kUrtTypes can also draw, are therefore shown
        // as "9" and "10".
        static constexpr std::array<std::pair<int, std::string_view>, 9> kNames{{
            {0, "FFA"},
            {1, "Tourney"},
            {2, "SP"},
            {3, "TDM"},
            {4, "Team Survivor"},
            {5, "Follow The Leader"},
            {6, "Capture And Hold"},
            {7, "CTF"},
            {8, "Bomb and Difuse"},
        }};
        return named(kNames, number);
    }
    if (mod == "threewave") {
        // Modes 0, 3 and 4 are drawn for this mod as well but have no entry, so they show as
        // digits.
        static constexpr std::array<std::pair<int, std::string_view>, 4> kNames{{
            {5, "1F CTF"},
            {9, "CaptureStrike"},
            {10, "Classic CTF"},
            {11, "Arena"},
        }};
        return named(kNames, number);
    }
    return base;
}

// Needs the mode already chosen, since baseq3 in mode 4 must not land on one of its deathmatch
// maps. Other mods draw from their whole list whatever the mode.
std::string_view MapFor(Prng& prng, const Mod& mod, int gametype) {
    if (mod.gamename == "baseq3" && gametype == 4) {
        return prng.Pick<std::string_view>(kBaseCtfMaps);
    }
    return prng.Pick(mod.maps);
}

} // namespace

// Chooses mod, mode, protocol and version in that order, since later choices depend on earlier
// ones, then records the expected fields and puts the matching pairs. Players come after
// s.maxClients is set, because AddPlayers reads it to find room for bots.
SimServer GenerateQuake3(Prng& prng) {
    SimServer s;
    const bool tv = prng.Percent(5);
    // A GTV3 relay shows a match of baseq3, cpma or osp.
    const Mod& mod = tv ? kMods[prng.Below(3)] : PickWeighted<Mod>(prng, kMods, kModWeights);
    const int gametype = PickWeighted<int>(prng, mod.gametypes, mod.gametypeWeights);

    // q3ut4 keeps this value, because its branch draws a version but no protocol.
    int protocol = 68;
    std::string version;
    if (mod.gamename == "q3ut4") {
        version = prng.Pick<std::string_view>(kUrtVersions);
    } else {
        constexpr std::array<int, 4> kProtocols{68, 66, 67, 71};
        constexpr std::array<int, 4> kWeights{70, 8, 7, 15};
        // The protocol is drawn first and the version string then follows from it, so the two
        // cannot contradict each other on an ordinary server.
        protocol = PickWeighted<int>(prng, kProtocols, kWeights);
        if (protocol == 66) {
            version = "Q3 1.30 linux-i386 Jul 28 2001";
        } else if (protocol == 67) {
            version = "Q3 1.31 linux-i386 Jan 16 2002";
        } else if (protocol == 71) {
            version = prng.Pick<std::string_view>(kVersions71);
        } else {
            version = prng.Pick<std::string_view>(kVersions68);
        }
    }
    // Replaces the engine string but leaves the protocol drawn above. It has to come before
    // idEngine is worked out: "GTV 0.6b" does not start with "Q3 ", so a relay counts as no id
    // engine and sends no sv_punkbuster.
    if (tv) {
        version = "GTV 0.6b linux-i386 Jun 12 2005";
    }
    const bool idEngine = version.starts_with("Q3 ");

    int maxClients = 0;
    if (tv) {
        maxClients = prng.Between(32, 128);
    } else if (gametype == 1 || gametype == -1) {
        maxClients = prng.Between(2, 8);
    } else {
        constexpr std::array<int, 6> kSizes{8, 10, 12, 16, 20, 24};
        maxClients = prng.Pick<int>(kSizes);
    }

    const SimText host = MakeHostname(prng, tv ? Names(kTvThemes) : Names(kThemes));
    s.plainHostname = host.plain;
    s.tv = tv;
    s.mod = std::string(mod.gamename);
    s.map = std::string(MapFor(prng, mod, gametype));
    s.gameType = std::to_string(gametype);
    s.shownGameType = ShownGameType(mod.gamename, gametype);
    s.maxClients = maxClients;
    s.protocol = protocol;
    // Protocol 71 servers send "com_protocol" only, so readers show no version.
    s.versionText = protocol == 71   ? ""
                    : protocol == 68 ? "Q3 1.32"
                                     : "Protocol " + std::to_string(protocol);
    s.passworded = prng.Percent(10);
    // Off the id engine this is false without a draw, and the pair itself is left out further down
    // instead of being sent as "0".
    s.punkbuster = idEngine && prng.Percent(25);

    Put(s, "sv_allowDownload", prng.Percent(60) ? "1" : "0");
    Put(s, "g_needpass", s.passworded ? "1" : "0");
    if (idEngine) {
        Put(s, "sv_punkbuster", s.punkbuster ? "1" : "0");
    }
    Put(s, "sv_maxclients", std::to_string(maxClients));
    Put(s, "sv_privateClients", prng.Percent(20) ? "2" : "0");
    Put(s, "sv_hostname", host.wire);
    Put(s, "sv_maxRate", prng.Percent(50) ? "25000" : "0");
    Put(s, "sv_minPing", "0");
    Put(s, "sv_maxPing", prng.Percent(70) ? "0" : "250");
    Put(s, "sv_floodProtect", "1");
    Put(s, "dmflags", prng.Percent(80) ? "0" : "8");
    Put(s, "fraglimit", std::to_string(prng.Pick<int>(std::array<int, 4>{0, 20, 30, 50})));
    Put(s, "timelimit", std::to_string(prng.Pick<int>(std::array<int, 4>{0, 10, 15, 20})));
    // Modes 4 and 5 count captures in the base numbering. The test looks at the number alone, so
    // osp's mode 5, shown as "CA", gets the pair too.
    if (gametype == 4 || gametype == 5) {
        Put(s, "capturelimit", std::to_string(prng.Between(5, 10)));
    }
    Put(s, "g_gametype", s.gameType);
    // The key changes with the value: 71 goes out as com_protocol, and 66 to 68 as protocol.
    Put(s, protocol == 71 ? "com_protocol" : "protocol", std::to_string(protocol));
    Put(s, "mapname", s.map);
    Put(s, "version", version);
    Put(s, "gamename", s.mod);
    if (tv) {
        Put(s, "game", "GTV3");
    } else if (mod.gamename != "baseq3" || prng.Percent(20)) {
        Put(s, "game", s.mod);
    }
    Put(s, "g_maxGameClients", "0");
    if (!mod.gameversion.empty()) {
        Put(s, "gameversion", std::string(mod.gameversion));
    }
    if (mod.gamename == "cpma") {
        Put(s, "server_gameplay", prng.Percent(70) ? "CPM" : "VQ3");
    } else if (mod.gamename == "osp") {
        Put(s, "server_promode", prng.Percent(30) ? "1" : "0");
    } else if (mod.gamename == "q3ut4") {
        // Read back from the version string so that both pairs agree. A relay cannot get here, as
        // its three mods do not include q3ut4, so the string is still one of kUrtVersions.
        Put(s, "g_modversion", version.find("4.3.4") != std::string::npos ? "4.3.4" : "4.1.1");
        Put(s, "auth", prng.Percent(60) ? "1" : "0");
        Put(s, "g_matchmode", prng.Percent(10) ? "1" : "0");
    } else if (mod.gamename == "excessiveplus") {
        Put(s, "xp_version", "2.3");
        Put(s, "xp_config", prng.Percent(50) ? "instagib" : "default");
    }
    if (protocol == 71) {
        Put(s, "sv_dlRate", "100");
        // The literal ends in "0" and one digit from 0 to 9 follows, which keeps the hour at two
        // digits: 7 gives "07:14:08".
        Put(s, "g_timestamp", "2026-12-15 0" + std::to_string(prng.Between(0, 9)) + ":14:08");
    }

    // A percentage of 0 turns bots off for relays and q3ut4 even though the name list is passed
    // along.
    const BotPlan bots{tv || mod.gamename == "q3ut4" ? 0 : 25, kBotNames, ""};
    const bool duel = gametype == 1 && !tv;
    // A duel has at most two humans although the server may have up to eight places. AddPlayers
    // still counts bots against maxClients.
    const int humans = ChooseHumanCount(prng, duel ? 2 : maxClients);
    AddPlayers(s, prng, humans, bots, -3, 45);
    // Percent is tested before the list, so the draw is used up even on an empty server.
    // AddPlayers has already mixed the list, so the front entry may be a human or a bot.
    if (prng.Percent(5) && !s.players.empty()) {
        s.players.front().score = -prng.Between(1, 9); // suicides
    }

    // The id engine sends its keys in a fixed order; ioquake3 reorders them.
    MaybeShuffleInfo(s, prng, idEngine ? 10 : 70);
    return s;
}

} // namespace tarnwick::lab::detail
