/*
 * Looks a host up among IPv4 addresses only and returns the first result as dotted text.
 */
#include "core/transport/resolve_ipv4.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace tarnwick {

std::optional<std::string> ResolveIPv4(const std::string& host) {
    if (host.empty() || host.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    // address points into this list, so the text has to be written before the list is freed.
    freeaddrinfo(found);
    return ok ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace tarnwick
