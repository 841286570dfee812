#include "core/rcon/rcon_target.h"

#include "core/transport/name_resolver.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

RconTarget ResolveRconTarget(const std::string& host, std::uint16_t port) {
    RconTarget target;
    if (host.empty() || host.find('\0') != std::string::npos) {
        return target;
    }
    // As a query picks its address: the IPv4 ones when the host has any, else the IPv6 ones.
    // Only within that family do several addresses make the target a guess.
    const std::vector<SocketAddress> candidates = ResolveUdpHost(host, port);
    const bool hasIPv4 = std::any_of(candidates.begin(), candidates.end(),
                                     [](const SocketAddress& a) { return a.Family() == AF_INET; });
    const int family = hasIPv4 ? AF_INET : AF_INET6;
    std::vector<SocketAddress> distinct;
    for (const SocketAddress& candidate : candidates) {
        const bool seen =
            std::any_of(distinct.begin(), distinct.end(),
                        [&](const SocketAddress& known) { return SameEndpoint(known, candidate); });
        if (candidate.Family() == family && !seen) {
            distinct.push_back(candidate);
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

} // namespace tarnwick
