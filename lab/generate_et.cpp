// Enemy Territory servers: ET 2.60 and 2.56, the common mods, ETTV relays, Omni-bots.

#include "lab/generators.h"

#include <array>
#include <string>

namespace tarnwick::lab::detail {
namespace {

using Names = std::span<const std::string_view>;

constexpr std::array<std::string_view, 15> kMaps{
    "oasis",        "goldrush",   "radar",     "battery",        "fueldump",
    "railgun",      "supply",     "adlernest", "et_ice",         "frostbite",
    "braundorf_b4", "te_escape2", "et_beach",  "sw_goldrush_te", "bremen_b3"};

// The order matters beyond the weights: GenerateEt picks index 1 for relays and allows Omni-bots
// from index 2 on. The three arrays are read with one index, so they must be changed together.
constexpr std::array<std::string_view, 5> kMods{"etmain", "etpro", "jaymod", "nq", "silent"};
constexpr std::array<int, 5> kModWeights{25, 25, 15, 20, 15};
// An empty entry means the mod sends no mod_version key, as for etmain.
constexpr std::array<std::string_view, 5> kModVersions{"", "3.2.6", "2.2.0", "2.3.0", "0.9.0"};

constexpr std::array<int, 5> kGametypes{2, 3, 4, 5, 6};
constexpr std::array<int, 5> kGametypeWeights{25, 25, 30, 10, 10};

// Used with protocol 84, and kVersions83 with protocol 83; a string moved between the lists would
// contradict the protocol key.
constexpr std::array<std::string_view, 4> kVersions84{
    "ET 2.60b linux-i386 May  8 2006", "ET 2.60b win-x86 May  8 2006",
    "ET 2.60 linux-i386 Jun 29 2005", "ET 2.60d linux-i386 Feb 11 2007"};
constexpr std::array<std::string_view, 2> kVersions83{"ET 2.56 linux-i386 Sep 10 2003",
                                                      "ET 2.55 win-x86 Jul 11 2003"};
// Relays say so at the start of their version, not always in capitals.
constexpr std::array<std::string_view, 3> kTvVersions{"ETTV 1.0 linux-i386 Mar 12 2007",
                                                      "ETTV 0.8 win-x86 Jul 25 2006",
                                                      "ettv 1.0 linux-i386 Mar 12 2007"};

constexpr std::array<std::string_view, 12> kBotNames{"Ranger", "Striker", "Rookie", "Medic",
                                                     "Fritz",  "Hans",    "Tommy",  "Gunner",
                                                     "Sapper", "Recon",   "Sniper", "Major"};

constexpr std::array<std::string_view, 10> kThemes{
    "Objective",     "Campaign",        "Stopwatch", "No Limits", "Fun Server",
    "Bots & Humans", "Sniper Paradise", "Clan Base", "Public",    "Last Man Standing"};
constexpr std::array<std::string_view, 3> kTvThemes{"ETTV Match Relay", "ETTV Cup", "Live TV"};

constexpr std::array<int, 9> kSizes{12, 16, 20, 24, 32, 36, 40, 48, 64};

} // namespace

// Whether the server is a relay is drawn first, because it settles or limits much of what follows:
// mod, gametype, protocol, version, size, hostname themes, PunkBuster and bots.
SimServer GenerateEt(Prng& prng) {
    SimServer s;
    const bool tv = prng.Percent(8);
    const std::size_t modIndex = tv ? 1 : prng.Weighted(kModWeights); // relays show etpro matches
    const int gametype = tv ? 3 : PickWeighted<int>(prng, kGametypes, kGametypeWeights);
    // Relays are excluded, so they stay on protocol 84. The && also means that a relay makes no
    // draw here.
    const bool old = !tv && prng.Percent(15);
    const int protocol = old ? 83 : 84;
    std::string version(tv    ? prng.Pick<std::string_view>(kTvVersions)
                        : old ? prng.Pick<std::string_view>(kVersions83)
                              : prng.Pick<std::string_view>(kVersions84));
    // A relay's limit is drawn from a range between 64 and 128, not from the game server sizes.
    const int maxClients = tv ? prng.Between(64, 128) : prng.Pick<int>(kSizes);

    // The two theme arrays differ in length and therefore in type; converting both to Names gives
    // the conditional one common type.
    const SimText host = MakeHostname(prng, tv ? Names(kTvThemes) : Names(kThemes));
    s.plainHostname = host.plain;
    s.tv = tv;
    s.mod = std::string(kMods[modIndex]);
    s.map = std::string(prng.Pick<std::string_view>(kMaps));
    s.gameType = std::to_string(gametype);
    s.shownGameType = s.gameType;
    s.maxClients = maxClients;
    s.protocol = protocol;
    // Tied to protocol, so it agrees with the version string: the 2.60 builds and relays show as
    // "ET 2.6", 2.56 and 2.55 as "ET 2.5".
    s.versionText = protocol == 84 ? "ET 2.6" : "ET 2.5";
    s.passworded = prng.Percent(10);
    s.punkbuster = !tv && prng.Percent(40);
    // Index 2 and up are jaymod, nq and silent, so etmain and etpro servers do not get Omni-bots.
    const bool omnibot = !tv && modIndex >= 2 && prng.Percent(50);

    Put(s, "g_antilag", "1");
    Put(s, "g_needpass", s.passworded ? "1" : "0");
    Put(s, "sv_punkbuster", s.punkbuster ? "1" : "0");
    Put(s, "sv_allowAnonymous", "0");
    Put(s, "sv_maxclients", std::to_string(maxClients));
    Put(s, "sv_privateClients", prng.Percent(30) ? "4" : "0");
    Put(s, "sv_hostname", host.wire);
    Put(s, "sv_maxRate", prng.Percent(50) ? "45000" : "25000");
    Put(s, "sv_minPing", "0");
    Put(s, "sv_maxPing", prng.Percent(60) ? "0" : "400");
    Put(s, "sv_floodProtect", "1");
    Put(s, "g_friendlyFire", prng.Percent(60) ? "1" : "0");
    Put(s, "g_maxlives", "0");
    Put(s, "g_alliedmaxlives", "0");
    Put(s, "g_axismaxlives", "0");
    Put(s, "g_heavyWeaponRestriction", "100");
    Put(s, "g_balancedteams", "1");
    Put(s, "g_minGameClients", "8");
    Put(s, "g_voteFlags", "0");
    // The number as text, for example "4". s.gameType, shownGameType and this pair hold the same
    // string, so the expected value matches what is sent.
    Put(s, "g_gametype", s.gameType);
    Put(s, "timelimit", std::to_string(prng.Between(10, 30)));
    Put(s, "mapname", s.map);
    Put(s, "protocol", std::to_string(protocol));
    Put(s, "version", version);
    Put(s, "gamename", s.mod);
    if (!kModVersions[modIndex].empty()) {
        Put(s, "mod_version", std::string(kModVersions[modIndex]));
    }
    if (omnibot) {
        Put(s, "omnibot_enable", "1");
    }

    // The same flag decides omnibot_enable and this first number, 100 or 0, so the info pair and
    // the bot plan cannot disagree. The names and the tag are passed either way.
    const BotPlan bots{omnibot ? 100 : 0, kBotNames, "[BOT]"};
    const int humans = ChooseHumanCount(prng, maxClients);
    AddPlayers(s, prng, humans, bots, 0, 350);
    // Comes after the conditional mod_version and omnibot_enable pairs too, so they can be moved
    // like the rest.
    MaybeShuffleInfo(s, prng, 15);
    return s;
}

} // namespace tarnwick::lab::detail
