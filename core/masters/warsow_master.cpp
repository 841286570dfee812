/*
 * Supplies Warsow's two request datagrams and its record class.
 */
#include "core/masters/warsow_master.h"

#include "core/servers/warsow_server.h"

namespace tarnwick {

std::string WarsowMaster::GetRequest(int /*option*/) const {
    // The length 36 is 4 marker bytes, 31 of text and the literal's final zero, which conversion
    // without a length would drop.
    return std::string("\xFF\xFF\xFF\xFFgetservers Warsow 10 empty full", 36);
}

std::string WarsowMaster::GetExtendedRequest() const {
    return std::string("\xFF\xFF\xFF\xFFgetserversExt Warsow 10 ipv6 empty full", 44);
}

std::unique_ptr<GameServer> WarsowMaster::MakeServer(std::string host, std::uint16_t port,
                                                     std::string nationality) const {
    return std::make_unique<WarsowServer>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
