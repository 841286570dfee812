#include "core/rcon/rcon_target.h"

#include "core/transport/name_resolver.h"

#include <arpa/inet.h>
#include <vector>

namespace tarnwick {

RconTarget ResolveRconTarget(const std::string& host, std::uint16_t port) {
    RconTarget target;
    if (host.empty() || host.find('\0') != std::string::npos) {
        return target;
    }
    std::vector<sockaddr_in> distinct;
    for (const sockaddr_in& address : ResolveUdpHost(host, port)) {
        bool seen = false;
        for (const sockaddr_in& known : distinct) {
            seen = seen || known.sin_addr.s_addr == address.sin_addr.s_addr;
        }
        if (!seen) {
            distinct.push_back(address);
        }
    }
    if (distinct.size() == 1) {
        target.problem = RconTarget::Problem::None;
        target.address = distinct.front();
    } else if (distinct.size() > 1) {
        target.problem = RconTarget::Problem::Ambiguous;
    }
    return target;
}

std::string EndpointText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace tarnwick
