// Doom 3 and Prey servers: the versions from 1.0 to 1.3.1 (and Prey 1.0 to 1.4), the common
// mods, Doom 3 colour escapes of every kind. Neither game sends bots or TV relays.

#include "lab/generators.h"

#include <array>
#include <string>

namespace tarnwick::lab::detail {
namespace {

// One release as seen from three sides: the number in the reply, the text a reader is expected to
// show for it, and the si_version string. The three must be changed together.
struct Version {
    int word;
    std::string_view text; // what a reader shows
    std::string_view siVersion;
};

constexpr std::array<Version, 6> kDoom3Versions{{
    {VersionWord(1, 40), "D3 1.3", "DOOM 1.3.1302 linux-x86 May 22 2006 19:21:35"},
    {VersionWord(1, 41), "D3 1.3.1", "DOOM 1.3.1.1304 linux-x86 Jul  3 2007 11:02:41"},
    {VersionWord(1, 39), "D3 1.2 XP", "DOOM 1.2.1295 win-x86 Jun 20 2005 16:40:22"},
    {VersionWord(1, 35), "D3 1.1", "DOOM 1.1.1282 linux-x86 Feb 21 2005 10:07:19"},
    {VersionWord(1, 33), "D3 1.0", "DOOM 1.0.1262 win-x86 Aug  3 2004 18:57:11"},
    // A build the readers do not know: they show its number.
    {VersionWord(1, 43), "Protocol 1.43", "DOOM 1.3.2.1311 linux-x86 Mar  9 2009 20:15:02"},
}};
// Matched to kDoom3Versions by position, so a version added or moved there needs its weight at the
// same place here.
constexpr std::array<int, 6> kDoom3VersionWeights{45, 20, 8, 10, 7, 3};

constexpr std::array<Version, 3> kPreyVersions{{
    {VersionWord(3, 42), "Prey 1.2 to 1.4", "PREY 1.4.1008 linux-x86 Dec 21 2006 14:25:07"},
    {VersionWord(3, 40), "Prey 1.0", "PREY 1.0.880 win-x86 Jul  7 2006 12:30:58"},
    {VersionWord(3, 41), "Protocol 3.41", "PREY 1.1.921 win-x86 Aug 17 2006 09:48:30"},
}};
constexpr std::array<int, 3> kPreyVersionWeights{70, 25, 5};

// Generate compares against the spellings "Tourney" and "CTF" to choose the player limit and the
// map list; a renamed entry would quietly fall back to the ordinary choices.
constexpr std::array<std::string_view, 5> kDoom3Gametypes{"DM", "Tourney", "Team DM", "Last Man",
                                                          "CTF"};
constexpr std::array<int, 5> kDoom3GametypeWeights{40, 20, 15, 15, 10};
constexpr std::array<std::string_view, 9> kDoom3Maps{
    "game/mp/d3dm1",   "game/mp/d3dm2",   "game/mp/d3dm3",   "game/mp/d3dm4",  "game/mp/d3dm5",
    "game/mp/d3xpdm1", "game/mp/d3xpdm2", "game/mp/d3xpdm3", "game/mp/d3xpdm4"};
// Kept apart from kDoom3Maps so that a CTF server gets one of these maps and no other gametype
// does.
constexpr std::array<std::string_view, 3> kDoom3CtfMaps{"game/mp/d3ctf1", "game/mp/d3ctf2",
                                                        "game/mp/d3ctf3"};
// "" sends no fs_game, "-" an empty one.
constexpr std::array<std::string_view, 6> kDoom3Mods{"",      "-",     "d3xp",
                                                     "cdoom", "d3ctf", "rocketarena"};
// By position again: 50 belongs to the entry that sends no fs_game, 8 to the one that sends an
// empty one.
constexpr std::array<int, 6> kDoom3ModWeights{50, 8, 17, 10, 10, 5};
constexpr std::array<int, 6> kDoom3Sizes{4, 6, 8, 10, 12, 16};

constexpr std::array<std::string_view, 2> kPreyGametypes{"DM", "Team DM"};
constexpr std::array<int, 2> kPreyGametypeWeights{75, 25};
constexpr std::array<std::string_view, 7> kPreyMaps{
    "game/dmmodule", "game/dmshuttle", "game/dmfreaky",       "game/dmspindle",
    "game/dmwolf",   "game/dmsaloon",  "game/dmfeedingtowers"};
constexpr std::array<std::string_view, 4> kPreyMods{"", "-", "bounty", "preyctf"};
constexpr std::array<int, 4> kPreyModWeights{70, 6, 12, 12};
constexpr std::array<int, 3> kPreySizes{4, 6, 8};

constexpr std::array<std::string_view, 8> kThemes{
    "Deathmatch",        "Hell on Earth", "Tourney", "Delta Labs",
    "Last Man Standing", "Mars City",     "Team DM", "Public"};
constexpr std::array<std::string_view, 6> kPreyThemes{"Spirit Walk", "Sphere DM", "Portal Frags",
                                                      "Public",      "Hunters",   "Wall Walkers"};

// What differs between the two games, as views of the constant tables above, which outlive any use
// of them. It is filled by position, and gametypes, themes and mods share a type, so swapping two
// of them would still compile.
struct Game {
    bool prey;
    std::span<const Version> versions;
    // Must have the same length and order as versions; gametypeWeights and modWeights pair with
    // their lists in the same way.
    std::span<const int> versionWeights;
    std::span<const std::string_view> gametypes;
    std::span<const int> gametypeWeights;
    std::span<const std::string_view> themes;
    std::span<const std::string_view> mods;
    std::span<const int> modWeights;
    std::span<const int> sizes;
};

// All draws come from one prng in sequence, so adding, removing or moving one changes what the
// later draws give, and with them the rest of the server.
SimServer Generate(Prng& prng, const Game& game) {
    SimServer s;
    s.game = game.prey ? LabGame::Prey : LabGame::Doom3;
    const Version& version = PickWeighted<Version>(prng, game.versions, game.versionWeights);
    const std::string_view gametype =
        PickWeighted<std::string_view>(prng, game.gametypes, game.gametypeWeights);
    // Tourney ignores the game's list of sizes and draws a small limit of its own, between 2 and
    // 4.
    const int maxClients = gametype == "Tourney" ? prng.Between(2, 4) : prng.Pick(game.sizes);
    const SimText host = MakeDoom3Hostname(prng, game.themes);

    s.plainHostname = host.plain;
    // Prey is tested first because it has a single map list for both of its gametypes; the CTF
    // split below concerns Doom 3 alone.
    if (game.prey) {
        s.map = std::string(prng.Pick<std::string_view>(kPreyMaps));
    } else if (gametype == "CTF") {
        s.map = std::string(prng.Pick<std::string_view>(kDoom3CtfMaps));
    } else {
        s.map = std::string(prng.Pick<std::string_view>(kDoom3Maps));
    }
    s.gameType = std::string(gametype);
    s.shownGameType = s.gameType;
    s.maxClients = maxClients;
    // The same packed number the reply carries, major in the high 16 bits: version 1.40 is 65536 +
    // 40 = 65576. Packed this way, versions compare in order with a plain >=.
    s.protocol = version.word;
    s.versionText = std::string(version.text);
    s.passworded = prng.Percent(10);
    // PunkBuster came with Doom 3 1.3; Prey servers ship it too.
    s.punkbuster = (game.prey || version.word >= VersionWord(1, 40)) && prng.Percent(25);

    // Keys as these engines spell them: the readers lower-case them.
    Put(s, "si_gameType", s.gameType);
    Put(s, "si_map", s.map);
    Put(s, "si_maxPlayers", std::to_string(maxClients));
    // Drawn in steps to give round limits: a draw of 3 means 30 frags here, and 15 minutes for the
    // time limit below.
    Put(s, "si_fragLimit", std::to_string(prng.Between(1, 5) * 10));
    Put(s, "si_timeLimit", std::to_string(prng.Between(1, 4) * 5));
    Put(s, "si_teamDamage", prng.Percent(30) ? "1" : "0");
    Put(s, "si_warmup", prng.Percent(50) ? "1" : "0");
    Put(s, "si_spectators", prng.Percent(70) ? "1" : "0");
    Put(s, "si_usePass", s.passworded ? "1" : "0");
    Put(s, "si_pure", prng.Percent(80) ? "1" : "0");
    // The wire form goes into the reply, while plainHostname above keeps the plain form of the
    // same name.
    Put(s, "si_name", host.wire);
    Put(s, "si_version", std::string(version.siVersion));
    Put(s, "si_idleServer", "0");
    Put(s, "net_serverDedicated", prng.Percent(95) ? "1" : "0");
    Put(s, "gamename", game.prey ? "basePrey-1" : "baseDOOM-1");
    s.mod = PutFsGame(s, prng, game.mods, game.modWeights, "base");
    // The same test as for s.punkbuster above. Doom 3 at 1.33, 1.35 and 1.39 leaves the key out
    // altogether; from 1.40 on it is sent even when the value is 0.
    if (game.prey || version.word >= VersionWord(1, 40)) {
        Put(s, "sv_punkbuster", s.punkbuster ? "1" : "0");
    }

    const int humans = ChooseHumanCount(prng, maxClients);
    AddRecords(s, prng, humans, RecordPlan{false, true, 0, {}, 4});
    // After the last Put, so that every info pair is already there to be shuffled.
    MaybeShuffleInfo(s, prng, 10);
    return s;
}

} // namespace

SimServer GenerateDoom3(Prng& prng) {
    return Generate(prng, Game{false, kDoom3Versions, kDoom3VersionWeights, kDoom3Gametypes,
                               kDoom3GametypeWeights, kThemes, kDoom3Mods, kDoom3ModWeights,
                               kDoom3Sizes});
}

// The prey flag must agree with the tables passed: besides s.game it selects the map list,
// gamename and the PunkBuster rule, none of which come from the spans.
SimServer GeneratePrey(Prng& prng) {
    return Generate(prng, Game{true, kPreyVersions, kPreyVersionWeights, kPreyGametypes,
                               kPreyGametypeWeights, kPreyThemes, kPreyMods, kPreyModWeights,
                               kPreySizes});
}

} // namespace tarnwick::lab::detail
