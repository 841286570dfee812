#include "core/transport/socket_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace tarnwick {

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length)
    : length_(std::min<socklen_t>(length, sizeof storage_)) {
    std::memcpy(&storage_, address, length_);
}

std::optional<SocketAddress> SocketAddress::FromNumericHost(const std::string& host,
                                                            std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) {
        return SocketAddress(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_port = htons(port);
    if (::inet_pton(AF_INET6, host.c_str(), &address6.sin6_addr) == 1) {
        return SocketAddress(reinterpret_cast<const sockaddr*>(&address6), sizeof address6);
    }
    return std::nullopt;
}

std::optional<sockaddr_in> SocketAddress::IPv4() const {
    if (Family() != AF_INET || length_ < sizeof(sockaddr_in)) {
        return std::nullopt;
    }
    sockaddr_in address{};
    std::memcpy(&address, &storage_, sizeof address);
    return address;
}

std::optional<sockaddr_in6> SocketAddress::IPv6() const {
    if (Family() != AF_INET6 || length_ < sizeof(sockaddr_in6)) {
        return std::nullopt;
    }
    sockaddr_in6 address{};
    std::memcpy(&address, &storage_, sizeof address);
    return address;
}

const sockaddr* SocketAddress::Get() const {
    return reinterpret_cast<const sockaddr*>(&storage_);
}

} // namespace tarnwick
