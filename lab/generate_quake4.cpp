// Quake 4 servers: 1.0 to 1.4.2 with the German builds, the common mods, clans in the player
// records, and Quake 4 TV relays with their viewers.

#include "lab/generators.h"

#include <array>
#include <string>

namespace tarnwick::lab::detail {
namespace {

using Names = std::span<const std::string_view>;

// German builds set the top bit of the minor version.
constexpr int kGerman = 0x8000;

// A German build carries kGerman inside word, so its protocol differs from that of the
// international build with the same number. RawVersion masks the bit out again and adds " DE".
struct Version {
    int word;
    std::string_view text; // what a reader shows
    std::string_view siVersion;
};

// The rows match kVersionWeights by position. Minor 85 with the German bit is 0x8055, a different
// word from plain 85, so both 1.4.2 rows can be told apart by word alone.
constexpr std::array<Version, 11> kVersions{{
    {VersionWord(2, 85), "Q4 1.4.2", "Quake4 V1.4.2 linux-x86 Jan 11 2007 11:26:13"},
    {VersionWord(2, 85 | kGerman), "Q4 1.4.2 (German)",
     "Quake4 V1.4.2 DE win-x86 Jan 11 2007 11:29:50"},
    {VersionWord(2, 77), "Q4 1.4.1", "Quake4 V1.4.1 linux-x86 Nov 20 2006 17:03:55"},
    {VersionWord(2, 77 | kGerman), "Q4 1.4.1 (German)",
     "Quake4 V1.4.1 DE win-x86 Nov 20 2006 17:08:12"},
    {VersionWord(2, 71), "Q4 1.3", "Quake4 V1.3 linux-x86 Jun 29 2006 15:12:44"},
    {VersionWord(2, 71 | kGerman), "Q4 1.3 (German)",
     "Quake4 V1.3 DE win-x86 Jun 29 2006 15:20:01"},
    {VersionWord(2, 69), "Q4 1.2", "Quake4 V1.2 linux-x86 Apr  4 2006 10:41:09"},
    {VersionWord(2, 68), "Q4 1.1", "Quake4 V1.1 win-x86 Jan 13 2006 16:32:27"},
    {VersionWord(2, 62), "Q4 1.0", "Quake4 V1.0 win-x86 Oct 13 2005 20:48:02"},
    {VersionWord(2, 86), "Q4 1.4.2 Demo", "Quake4 V1.4.2 Demo win-x86 Jan 11 2007 11:31:17"},
    {VersionWord(2, 76), "Q4 1.4 Beta", "Quake4 V1.4 Beta linux-x86 Oct 12 2006 13:00:29"},
}};
// The weights sum to 100, and the three German rows take 10, 3 and 2 of it, so about 15 servers in
// 100 are German.
constexpr std::array<int, 11> kVersionWeights{48, 10, 10, 3, 8, 2, 5, 4, 3, 4, 3};

// These strings serve as both sent and shown value, and the generator compares against them by
// spelling, so renaming one here means changing the tests below too.
constexpr std::array<std::string_view, 6> kGametypes{"DM",  "Tourney",   "Team DM",
                                                     "CTF", "Arena CTF", "DeadZone"};
constexpr std::array<int, 6> kGametypeWeights{35, 20, 15, 15, 8, 7};
constexpr std::array<std::string_view, 9> kDmMaps{"mp/q4dm1", "mp/q4dm2", "mp/q4dm3",
                                                  "mp/q4dm4", "mp/q4dm5", "mp/q4dm6",
                                                  "mp/q4dm7", "mp/q4dm8", "mp/q4dm9"};
constexpr std::array<std::string_view, 5> kCtfMaps{"mp/q4ctf1", "mp/q4ctf2", "mp/q4ctf3",
                                                   "mp/q4ctf4", "mp/q4ctf5"};
// "" sends no fs_game, "-" an empty one; some servers name the default directory.
constexpr std::array<std::string_view, 6> kMods{"", "q4base", "-", "q4max", "xbattle", "q4ut"};
// Weights 40, 25 and 5 belong to the choices that end as "q4base", so 70 of 100 servers report the
// default mod.
constexpr std::array<int, 6> kModWeights{40, 25, 5, 15, 8, 7};
constexpr std::array<int, 6> kSizes{8, 12, 16, 20, 24, 32};

constexpr std::array<std::string_view, 8> kThemes{"Stroggos DM", "Tourney",    "Instagib",
                                                  "Team DM",     "CTF Public", "Railgun Arena",
                                                  "DeadZone",    "Q4Max Duel"};
constexpr std::array<std::string_view, 3> kTvThemes{"Quake 4 TV", "Q4TV Relay", "Cup TV"};

} // namespace

// Draws one server and writes it down twice, as the fields a reader should arrive at and as the
// pairs it gets. Mode and version are settled first because places, map and some pairs depend on
// them.
SimServer GenerateQuake4(Prng& prng) {
    SimServer s;
    s.game = LabGame::Quake4;
    const bool tv = prng.Percent(8);
    const Version& version = PickWeighted<Version>(prng, kVersions, kVersionWeights);
    const std::string_view gametype =
        PickWeighted<std::string_view>(prng, kGametypes, kGametypeWeights);
    // Tourney gets 2 to 4 places in place of the public sizes.
    const int maxClients = gametype == "Tourney" ? prng.Between(2, 4) : prng.Pick<int>(kSizes);
    const SimText host = MakeDoom3Hostname(prng, tv ? Names(kTvThemes) : Names(kThemes));
    // DeadZone belongs here as well: it uses the capture maps and sends si_captureLimit.
    const bool ctf = gametype == "CTF" || gametype == "Arena CTF" || gametype == "DeadZone";

    s.tv = tv;
    s.plainHostname = host.plain;
    s.map = std::string(ctf ? prng.Pick<std::string_view>(kCtfMaps)
                            : prng.Pick<std::string_view>(kDmMaps));
    // The mode travels as text, so no translation table is needed and the shown value is the sent
    // one.
    s.gameType = std::string(gametype);
    s.shownGameType = s.gameType;
    s.maxClients = maxClients;
    s.protocol = version.word;
    s.versionText = std::string(version.text);
    s.passworded = !tv && prng.Percent(10);
    s.punkbuster = !tv && prng.Percent(30);
    if (tv) {
        // Gives 50 to 500 places in steps of 25, and the viewer count stays within them. Both are
        // needed before the pairs, which send them for a relay.
        s.maxViewers = prng.Between(2, 20) * 25;
        s.viewers = prng.Between(0, s.maxViewers);
    }

    Put(s, "si_name", host.wire);
    // Sent with its "mp/" prefix, and s.map keeps that prefix too, so here the expected map equals
    // the wire value.
    Put(s, "si_map", s.map);
    Put(s, "si_gameType", s.gameType);
    Put(s, "si_maxPlayers", std::to_string(maxClients));
    Put(s, "si_usePass", s.passworded ? "1" : "0");
    Put(s, "si_fragLimit", std::to_string(prng.Between(2, 10) * 5));
    Put(s, "si_timeLimit", std::to_string(prng.Between(2, 6) * 5));
    if (ctf) {
        Put(s, "si_captureLimit", std::to_string(prng.Between(3, 10)));
    }
    Put(s, "si_teamDamage", prng.Percent(40) ? "1" : "0");
    Put(s, "si_autobalance", prng.Percent(60) ? "1" : "0");
    Put(s, "si_warmup", prng.Percent(50) ? "1" : "0");
    Put(s, "si_pure", prng.Percent(85) ? "1" : "0");
    Put(s, "si_version", std::string(version.siVersion));
    Put(s, "gamename", "q4mp-1");
    // Puts the fs_game pair when there is one and returns the mod to expect, "q4base" if the pair
    // is missing or empty.
    s.mod = PutFsGame(s, prng, kMods, kModWeights, "q4base");
    Put(s, "sv_punkbuster", s.punkbuster ? "1" : "0");
    // A relay marks itself with "1" and adds its viewer numbers. Half of the other servers send
    // "0" and the rest leave the key out, so a reader meets both forms of "not a relay".
    if (tv) {
        Put(s, "si_tv", "1");
        Put(s, "ri_numviewers", std::to_string(s.viewers));
        Put(s, "ri_maxviewers", std::to_string(s.maxViewers));
    } else if (prng.Percent(50)) {
        Put(s, "si_tv", "0");
    }

    const int humans = ChooseHumanCount(prng, maxClients);
    // Records carry clans and rates, and the bot percentage of 0 with an empty name list rules
    // bots out. On about 3 in 100 servers with humans, one human gets ping 0, so a zero ping alone
    // does not make a bot.
    AddRecords(s, prng, humans, RecordPlan{true, true, 0, {}, 3});
    // Has to follow the last Put, or pairs added later would stay at the end.
    MaybeShuffleInfo(s, prng, 10);
    return s;
}

} // namespace tarnwick::lab::detail
