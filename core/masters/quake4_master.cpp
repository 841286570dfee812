/*
 * Builds the Quake 4 request and the records for its servers.
 */
#include "core/masters/quake4_master.h"

#include "core/servers/quake4_server.h"

namespace tarnwick {

std::string Quake4Master::GetRequest(int /*option*/) const {
    std::string request = std::string("\xFF\xFFgetServers", 12) + std::string(10, '\0');
    // Index 16 is the fifth zero after the 12 marker and keyword bytes; the request is 22 bytes.
    request[16] = '\x80';
    return request;
}

std::unique_ptr<GameServer> Quake4Master::MakeServer(std::string host, std::uint16_t port,
                                                     std::string nationality) const {
    return std::make_unique<Quake4Server>(std::move(host), port, std::move(nationality));
}

} // namespace tarnwick
