/*
 * Asks the system resolver for a host and port and copies its linked list into self-contained
 * values, so that callers have nothing to free.
 */
#include "core/transport/resolve_host.h"

#include <algorithm>
#include <cstring>
#include <netdb.h>

namespace tarnwick {

std::vector<ResolvedAddress> ResolveHost(const std::string& host, std::uint16_t port, int family,
                                         int type, int protocol) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = type;
    hints.ai_protocol = protocol;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<ResolvedAddress> addresses;
    // A failed look-up gives the empty vector, the only sign of failure a caller gets.
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        return addresses;
    }
    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        ResolvedAddress address;
        address.family = candidate->ai_family;
        address.type = candidate->ai_socktype;
        address.protocol = candidate->ai_protocol;
        // Capped at the storage's size, so that the memcpy below cannot write past it.
        address.length = static_cast<socklen_t>(
            std::min<std::size_t>(candidate->ai_addrlen, sizeof address.address));
        std::memcpy(&address.address, candidate->ai_addr, address.length);
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    // Stable, so the resolver's order survives within each group: v6a, v4a, v6b, v4b becomes v4a,
    // v4b, v6a, v6b.
    std::stable_partition(addresses.begin(), addresses.end(),
                          [](const ResolvedAddress& address) { return address.family == AF_INET; });
    return addresses;
}

} // namespace tarnwick
