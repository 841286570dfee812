/*
 * Chooses the record class by the serverKind of the game's info, not by the game itself, so games
 * of one kind share a class.
 */
#include "core/servers/create_server.h"

#include "core/servers/doom3_server.h"
#include "core/servers/et_server.h"
#include "core/servers/etqw_server.h"
#include "core/servers/quake3_server.h"
#include "core/servers/quake4_server.h"
#include "core/servers/warsow_server.h"

namespace tarnwick {

std::unique_ptr<GameServer> CreateServer(GameId game, std::string host, std::uint16_t port,
                                         std::string nationality) {
    switch (GameInfoOf(game).serverKind) {
    case ServerKind::Quake3:
        return std::make_unique<Quake3Server>(std::move(host), port, std::move(nationality));
    case ServerKind::ET:
        return std::make_unique<ETServer>(std::move(host), port, std::move(nationality));
    case ServerKind::Warsow:
        return std::make_unique<WarsowServer>(std::move(host), port, std::move(nationality));
    case ServerKind::Doom3:
        return std::make_unique<Doom3Server>(std::move(host), port, std::move(nationality));
    case ServerKind::Quake4:
        return std::make_unique<Quake4Server>(std::move(host), port, std::move(nationality));
    case ServerKind::ETQW:
        return std::make_unique<ETQWServer>(std::move(host), port, std::move(nationality));
    }
    // Reached when serverKind matches no case above. Callers have to test for null, as
    // GameServer::MakeQueryCopy does.
    return nullptr;
}

} // namespace tarnwick

namespace tarnwick {

bool CanQuery(GameId game) {
    // Builds a throwaway record and tests it, so the answer always agrees with the switch above.
    // The empty host does not matter, since a record connects to its host in Query, not here.
    return CreateServer(game, "", 0) != nullptr;
}

} // namespace tarnwick
