/*
 * Supplies this game's two master requests and its ETServer records to the Quake 3 family base
 * class.
 */
#include "core/masters/et_master.h"

#include "core/servers/et_server.h"

namespace tarnwick {

std::string ETMaster::GetRequest(int /*option*/) const {
    // Length 29 is 4 marker bytes, 24 of text and the literal's closing NUL, which thus stays in
    // the string.
    return std::string("\xFF\xFF\xFF\xFFgetservers 84 empty full", 29);
}

std::string ETMaster::GetExtendedRequest() const {
    return std::string("\xFF\xFF\xFF\xFFgetserversExt EnemyTerritory 84 ipv6 empty full", 52);
}

std::unique_ptr<GameServer> ETMaster::MakeServer(std::string host, std::uint16_t port,
                                                 std::string nationality) const {
    return std::make_unique<ETServer>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
