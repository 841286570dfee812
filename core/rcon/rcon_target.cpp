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
    std::vector<SocketAddress> distinct;
    for (const SocketAddress& candidate : ResolveUdpHost(host, port)) {
        const bool seen =
            std::any_of(distinct.begin(), distinct.end(),
                        [&](const SocketAddress& known) { return SameEndpoint(known, candidate); });
        if (candidate.IPv4() && !seen) {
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
