// ETQW servers: 1.0 to 1.5 (1.0 and 1.1 send no clans), campaign, objective and stopwatch
// rules, bots, ranked servers and ETQW TV relays with their viewers.

#include "lab/generators.h"

#include <array>
#include <string>

namespace tarnwick::lab::detail {
namespace {

using Names = std::span<const std::string_view>;

// One server build to imitate. The word becomes the server's protocol and also decides whether
// clans and bots appear, while siVersion is the raw string sent as si_version, so a row must keep
// its three values consistent with one another.
struct Version {
    int word;
    std::string_view text; // what a reader shows
    std::string_view siVersion;
};

constexpr std::array<Version, 9> kVersions{{
    {VersionWord(10, 21), "ETQW v1.5", "ETQW 1.5.12663.12663 linux-x86 Aug 21 2008 12:12:33"},
    {VersionWord(10, 20), "ETQW v1.5 Beta", "ETQW 1.5.12584.12584 linux-x86 Jul 30 2008 10:01:47"},
    {VersionWord(10, 19), "ETQW v1.4", "ETQW 1.4.12358.12358 linux-x86 Apr 21 2008 18:36:04"},
    {VersionWord(12, 19), "ETQW v1.4 DE demo", "ETQW 1.4.12365.12365 win-x86 Apr 24 2008 14:55:19"},
    {VersionWord(10, 18), "ETQW v1.3", "ETQW 1.3.12148.12148 linux-x86 Feb 26 2008 13:24:56"},
    {VersionWord(10, 17), "ETQW v1.2", "ETQW 1.2.11915.11915 linux-x86 Dec 10 2007 16:51:40"},
    {VersionWord(10, 16), "ETQW v1.1", "ETQW 1.1.11705.11705 linux-x86 Oct 31 2007 10:09:11"},
    {VersionWord(10, 15), "ETQW v1.0", "ETQW 1.0.11511.11511 linux-x86 Oct  8 2007 17:45:02"},
    {VersionWord(13, 12), "Open Beta 2", "ETQW 0.9.11318.11318 win-x86 Sep 14 2007 20:33:41"},
}};
// Matched to kVersions by position, so a row added to one table needs its partner in the other.
// The weights sum to 96 and are therefore shares of that total, not percentages.
constexpr std::array<int, 9> kVersionWeights{50, 3, 10, 2, 5, 5, 8, 12, 1};

// Shown as the mode after "GameRules"; a rules value without it is shown as it comes.
struct Rules {
    std::string_view sent;
    std::string_view shown;
};
// Position ties these rows to kRulesWeights. The last row lacks "GameRules", which is why its two
// strings are equal.
constexpr std::array<Rules, 4> kRules{{
    {"sdGameRulesCampaign", "Campaign"},
    {"sdGameRulesObjective", "Objective"},
    {"sdGameRulesStopWatch", "StopWatch"},
    {"qwTourneyRules", "qwTourneyRules"},
}};
constexpr std::array<int, 4> kRulesWeights{40, 35, 22, 3};

constexpr std::array<std::string_view, 12> kMaps{"area22",    "ark",      "canyon",   "island",
                                                 "outskirts", "quarry",   "refinery", "salvage",
                                                 "sewer",     "slipgate", "valley",   "volcano"};
constexpr std::array<std::string_view, 4> kCampaigns{"campaigns/africa", "campaigns/europe",
                                                     "campaigns/northamerica", "campaigns/pacific"};

// "" sends no fs_game, "-" an empty one; some servers name the default directory.
constexpr std::array<std::string_view, 5> kMods{"", "base", "-", "qwpro", "etqwpro"};
// Three of the five choices end with the mod reported as "base": no pair (55), "base" itself (15)
// and the empty value (5), together 75 of 100.
constexpr std::array<int, 5> kModWeights{55, 15, 5, 15, 10};
constexpr std::array<int, 4> kSizes{16, 20, 24, 32};

constexpr std::array<std::string_view, 12> kBotNames{"Alpha", "Bravo",   "Charlie", "Delta",
                                                     "Echo",  "Foxtrot", "Golf",    "Hotel",
                                                     "India", "Juliet",  "Kilo",    "Lima"};

constexpr std::array<std::string_view, 8> kThemes{"Campaign Public", "Stopwatch",   "Objective",
                                                  "Strogg Invasion", "GDF Command", "Ranked",
                                                  "Bots & Humans",   "Clan Base"};
constexpr std::array<std::string_view, 3> kTvThemes{"ETQW TV", "Match Relay", "Cup TV"};

} // namespace

// Fills two views of one server from the same draws: the SimServer fields hold what a reader
// should report, the Put calls what it receives. The draws share one sequence, so adding, removing
// or moving one changes the results of those after it.
SimServer GenerateEtqw(Prng& prng) {
    SimServer s;
    s.game = LabGame::ETQW;
    const bool tv = prng.Percent(8);
    const Version& version = PickWeighted<Version>(prng, kVersions, kVersionWeights);
    const Rules& rules = PickWeighted<Rules>(prng, kRules, kRulesWeights);
    const int maxClients = prng.Pick<int>(kSizes);
    // The theme tables differ in length and so in type. Converting both to Names gives the
    // conditional a common type.
    const SimText host = MakeDoom3Hostname(prng, tv ? Names(kTvThemes) : Names(kThemes));
    const std::string_view map = prng.Pick<std::string_view>(kMaps);
    // 1.0 and 1.1 records carry no clan.
    const bool clans = version.word != VersionWord(10, 15) && version.word != VersionWord(10, 16);
    // RawVersion reads the major number from the upper half of the word, so words compare by major
    // first: 10.19 and 12.19 pass, 10.18 does not.
    const bool bots = !tv && version.word >= VersionWord(10, 19);

    s.tv = tv;
    s.plainHostname = host.plain;
    s.map = std::string(map);
    s.gameType = std::string(rules.sent);
    s.shownGameType = std::string(rules.shown);
    s.maxClients = maxClients;
    s.protocol = version.word;
    s.versionText = std::string(version.text);
    // A relay skips these three draws because && stops at !tv, and it stays without password,
    // PunkBuster and ranking.
    s.passworded = !tv && prng.Percent(8);
    s.punkbuster = !tv && prng.Percent(45);
    s.ranked = !tv && prng.Percent(30);
    if (tv) {
        // Gives 40 to 400 places in steps of ten. Drawing the viewers up to that limit keeps them
        // from exceeding it.
        s.maxViewers = prng.Between(4, 40) * 10;
        s.viewers = prng.Between(0, s.maxViewers);
    }

    Put(s, "si_name", host.wire);
    // The wire form wraps the bare name: "valley" goes out as "maps/valley.entities" while s.map
    // stays "valley".
    Put(s, "si_map", "maps/" + std::string(map) + ".entities");
    Put(s, "si_rules", s.gameType);
    // Other rules send no si_campaign pair and use no draw for it.
    if (rules.sent == "sdGameRulesCampaign") {
        Put(s, "si_campaign", std::string(prng.Pick<std::string_view>(kCampaigns)));
    }
    Put(s, "si_maxPlayers", std::to_string(maxClients));
    Put(s, "si_privateClients", prng.Percent(25) ? "2" : "0");
    Put(s, "si_needPass", s.passworded ? "1" : "0");
    Put(s, "si_teamDamage", prng.Percent(60) ? "1" : "0");
    Put(s, "si_timeLimit", std::to_string(prng.Between(2, 6) * 5));
    Put(s, "si_teamForceBalance", prng.Percent(70) ? "1" : "0");
    Put(s, "si_readyPercent", std::to_string(prng.Between(5, 10) * 10));
    Put(s, "si_minPlayers", std::to_string(prng.Between(0, 6)));
    Put(s, "si_allowLateJoin", prng.Percent(80) ? "1" : "0");
    Put(s, "si_spectators", "1");
    Put(s, "si_version", std::string(version.siVersion));
    Put(s, "sv_punkbuster", s.punkbuster ? "1" : "0");
    Put(s, "gamename", "baseETQW-1");
    s.mod = PutFsGame(s, prng, kMods, kModWeights, "base");

    const int humans = ChooseHumanCount(prng, maxClients);
    // The sizes end at 32, so the slot limit in AddRecords cuts nothing here. s.maxClients has to
    // be set before this call, as the slots are counted from it.
    AddRecords(s, prng, humans, RecordPlan{clans, false, bots ? 35 : 0, kBotNames, 0});
    // Comes after the last Put so that the whole set of pairs can be reordered.
    MaybeShuffleInfo(s, prng, 10);
    return s;
}

} // namespace tarnwick::lab::detail
