/*
 * Turns a host name or address text into one printable address: the candidates of ResolveHost are
 * walked in order and the first that converts to text is returned.
 */
#include "core/transport/resolve_address.h"

#include "core/transport/resolve_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarnwick {

std::optional<std::string> ResolveAddress(const std::string& host) {
    // c_str() ends at the first 0 byte, so a name with one inside would be looked up as its
    // shorter front part.
    if (host.empty() || host.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // IPv4 candidates come first, so IPv4 wins when the name has both.
    for (const ResolvedAddress& candidate : ResolveHost(host, 0, AF_UNSPEC, SOCK_DGRAM, 0)) {
        char text[INET6_ADDRSTRLEN] = {};
        // The length is checked before the cast, so that only a fully stored sockaddr_in is read.
        if (candidate.family == AF_INET && candidate.length >= sizeof(sockaddr_in)) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(&candidate.address);
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
                return text;
            }
        } else if (candidate.family == AF_INET6 && candidate.length >= sizeof(sockaddr_in6)) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(&candidate.address);
            if (::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) != nullptr) {
                return text;
            }
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
