/*
 * Decides which servers of a game are visible. FilterServers walks the master's list and keeps
 * what PassesFilter accepts, which rejects a server at the first rule it breaks.
 */
#include "core/document/server_filter.h"

#include "core/document/show_flags.h"
#include "core/games/game_definition.h"
#include "core/servers/game_server.h"

namespace tarnwick {

bool IsFullServer(const GameServer& server, const GameDefinition& game) {
    const int maximum = server.info.GetInt(game.GetMaxPlayersKey(), "0");
    // Bots do not take a slot here: with a maximum of 16, 18 players of whom 2 are bots make a
    // full server, while 16 players with 2 bots count as 14.
    return maximum > 0 && server.GetPlayerCount() - server.bots == maximum;
}

bool PassesFilter(const GameServer& server, const GameDefinition& game, const ShowFlags& show,
                  const InfoMap& conditions) {
    for (const auto& [key, value] : conditions.Pairs()) {
        if (!EqualsIgnoreCase(server.info.Get(key, ""), value)) {
            return false;
        }
    }
    if (!show.password && server.info.GetBool(game.GetPasswordKey(), "0")) {
        return false;
    }
    // A missing value reads as "0", so a server that has not answered counts as one without
    // PunkBuster.
    const bool punkBuster = server.info.GetBool(game.GetPunkBusterKey(), "0");
    if ((!show.punkBuster && punkBuster) || (!show.noPunkBuster && !punkBuster)) {
        return false;
    }
    const int humans = server.GetPlayerCount() - server.bots;
    if (!show.empty && humans == 0) {
        return false;
    }
    // Concerns servers with bots but no humans: 0 humans and 4 bots fail here, while 0 humans and
    // 0 bots pass. With show.empty off, both have already failed above.
    if (!show.botsOnly && humans == 0 && server.bots > 0) {
        return false;
    }
    if (!show.full && IsFullServer(server, game)) {
        return false;
    }
    // Group names are held in lower case, so a filter stored in another case still matches.
    const std::string& group = game.GetFavouritesFilter();
    if (!group.empty() && !server.IsInFavouriteGroup(ToLowerAscii(group))) {
        return false;
    }
    const std::string& protocol = game.GetProtocolFilter();
    if (!protocol.empty() && !EqualsIgnoreCase(server.info.Get("protocol", ""), protocol)) {
        return false;
    }
    return server.IsTV() == show.tv;
}

std::vector<GameServer*> FilterServers(const GameDefinition& game, const ShowFlags& show,
                                       const InfoMap& conditions) {
    std::vector<GameServer*> visible;
    const MasterServer* master = game.GetMasterServer();
    if (master == nullptr) {
        return visible;
    }
    for (const auto& server : master->Servers()) {
        if (PassesFilter(*server, game, show, conditions)) {
            visible.push_back(server.get());
        }
    }
    return visible;
}

} // namespace tarnwick
