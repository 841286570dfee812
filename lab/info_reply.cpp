/*
 * Builds an infoResponse datagram from a simulated server's state. Pairs are gathered in the order
 * in which the engine sets them, the challenge first and then one engine's key set, and the
 * finished list is written backwards. Whatever a key function appends last therefore comes first
 * in the reply. Player counts, the maximum and the protocol come from the server's own fields,
 * most other values from its info pairs with a fallback.
 */
#include "lab/info_reply.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick::lab {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string InfoOr(const SimServer& server, std::string_view key, std::string_view otherwise) {
    // The fallback stands in only for a missing key; a key present with an empty value gives the
    // empty text.
    return server.Info(key).value_or(std::string(otherwise));
}

// The slots the clients may take: the maximum less the private slots.
std::string PublicSlots(const SimServer& server) {
    // A maximum of 20 with 4 private slots is sent as "16". atoi reads text without leading digits
    // as 0, which leaves the maximum as it is.
    return std::to_string(server.maxClients -
                          std::atoi(InfoOr(server, "sv_privateClients", "0").c_str()));
}

// Keys the engines set only when they are not zero or empty.
void SetOptional(Pairs& pairs, const SimServer& server) {
    for (const auto& [key, name] :
         {std::pair<std::string_view, std::string_view>{"sv_minPing", "minPing"},
          {"sv_maxPing", "maxPing"}}) {
        if (const auto ping = server.Info(key); ping && *ping != "0") {
            pairs.emplace_back(name, *ping);
        }
    }
}

// ioquake3: its own keys, and com_gamename as "gamename".
Pairs IoQuake3Keys(const SimServer& server) {
    Pairs pairs{
        {"gamename", "Quake3Arena"},
        {"protocol", std::to_string(server.protocol)},
        {"hostname", InfoOr(server, "sv_hostname", "")},
        {"mapname", InfoOr(server, "mapname", "")},
        {"clients", std::to_string(server.players.size())},
        {"g_humanplayers", std::to_string(server.HumanCount())},
        {"sv_maxclients", PublicSlots(server)},
        {"gametype", InfoOr(server, "g_gametype", "0")},
        {"pure", "1"},
        {"g_needpass", InfoOr(server, "g_needpass", "0")},
    };
    // Builds of 1.36 speak VoIP.
    if (InfoOr(server, "version", "").starts_with("ioq3 1.36")) {
        pairs.emplace_back("voip", "opus");
    }
    SetOptional(pairs, server);
    if (const auto game = server.Info("game")) {
        pairs.emplace_back("game", *game);
    }
    return pairs;
}

// The id engines: Quake 3 1.3x (and the GTV relays built on it) and Enemy Territory 2.60, which
// adds the server's load and its own keys.
Pairs IdEngineKeys(const SimServer& server, const std::optional<std::string>& game) {
    const bool et = server.game == LabGame::ET;
    Pairs pairs{{"protocol", std::to_string(server.protocol)},
                {"hostname", InfoOr(server, "sv_hostname", "")}};
    if (et) {
        // The remainder keeps the load below 40: a variant of 85 reports 5.
        pairs.emplace_back("serverload", std::to_string(server.variant % 40));
    }
    pairs.insert(pairs.end(), {{"mapname", InfoOr(server, "mapname", "")},
                               {"clients", std::to_string(server.players.size())},
                               {"sv_maxclients", PublicSlots(server)},
                               {"gametype", InfoOr(server, "g_gametype", "0")},
                               {"pure", "1"}});
    SetOptional(pairs, server);
    if (game) {
        pairs.emplace_back("game", *game);
    }
    pairs.emplace_back("sv_allowAnonymous", InfoOr(server, "sv_allowAnonymous", "0"));
    // maxlives is reduced to a flag: a g_maxlives of 5 is sent as "1", and "0" or a missing key as
    // "0".
    if (et) {
        // "gamename" is the game's own name; the mod is "game".
        pairs.insert(pairs.end(),
                     {{"friendlyFire", InfoOr(server, "g_friendlyFire", "0")},
                      {"maxlives", InfoOr(server, "g_maxlives", "0") == "0" ? "0" : "1"},
                      {"needpass", InfoOr(server, "g_needpass", "0")},
                      {"gamename", "et"},
                      {"g_antilag", InfoOr(server, "g_antilag", "0")},
                      {"weaprestrict", InfoOr(server, "g_heavyWeaponRestriction", "100")},
                      {"balancedteams", InfoOr(server, "g_balancedteams", "0")}});
    }
    return pairs;
}

} // namespace

std::string Quake3InfoResponse(const SimServer& server, std::string_view challenge) {
    Pairs pairs;
    if (!challenge.empty()) {
        pairs.emplace_back("challenge", std::string(challenge));
    }
    // ET takes its "game" value from the server's mod, and plain etmain sends no such pair. The
    // other engines use the "game" info pair instead.
    const std::optional<std::string> etMod =
        server.mod == "etmain" ? std::nullopt : std::optional(server.mod);
    // ET is tested first, so its version text plays no part; a version that does not begin with
    // "ioq3" falls to the id engine keys.
    const Pairs keys = server.game == LabGame::ET ? IdEngineKeys(server, etMod)
                       : InfoOr(server, "version", "").starts_with("ioq3")
                           ? IoQuake3Keys(server)
                           : IdEngineKeys(server, server.Info("game"));
    pairs.insert(pairs.end(), keys.begin(), keys.end());

    // The last \xFF escape ends at the "i" because that is not a hex digit; a word starting with a
    // to f would be swallowed into it.
    std::string reply = "\xFF\xFF\xFF\xFFinfoResponse\n";
    // Pairs gathered as challenge=x, protocol=68 come out as \protocol\68\challenge\x.
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        reply += '\\' + pair->first + '\\' + pair->second;
    }
    return reply;
}

} // namespace tarnwick::lab
