/*
 * Holds an IPv4 or IPv6 socket address in storage large enough for either, and converts it from
 * numeric text, to typed structures and back to text. The stored length decides together with the
 * family whether an address is usable: one too short for its family gives no typed address, an
 * empty text and no match in comparisons.
 */
#include "core/transport/socket_address.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace tarnwick {

// The length is capped before the copy, so neither the memcpy nor a later reader of Length() goes
// past the storage.
SocketAddress::SocketAddress(const sockaddr* address, socklen_t length)
    : length_(std::min<socklen_t>(length, sizeof storage_)) {
    std::memcpy(&storage_, address, length_);
}

std::optional<SocketAddress> SocketAddress::FromNumericHost(const std::string& host,
                                                            std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton returns 1 only for a complete address, so "127.1" or a host name fails here and in
    // the IPv6 attempt below.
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
    // Copied into a real sockaddr_in, so that callers get a value of their own that does not
    // depend on this object.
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

std::string SocketAddress::Text() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (const std::optional<sockaddr_in> ipv4 = IPv4()) {
        ::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(ipv4->sin_port));
    }
    if (Family() == AF_INET6 && length_ >= sizeof(sockaddr_in6)) {
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, &storage_, sizeof ipv6);
        ::inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text);
        // The brackets keep the port's colon apart from those of the address, as in
        // "[2001:db8::7]:8080".
        std::string written = "[";
        written.append(text).append("]:").append(std::to_string(ntohs(ipv6.sin6_port)));
        return written;
    }
    return {};
}

// Compares only the fields that identify an endpoint, as padding or an IPv6 flow label may differ
// for the same host. Addresses of another family, such as two default-constructed ones, are never
// the same.
bool SameEndpoint(const SocketAddress& a, const SocketAddress& b) {
    if (a.Family() != b.Family()) {
        return false;
    }
    if (const std::optional<sockaddr_in> ipv4 = a.IPv4()) {
        const std::optional<sockaddr_in> other = b.IPv4();
        return other && ipv4->sin_addr.s_addr == other->sin_addr.s_addr &&
               ipv4->sin_port == other->sin_port;
    }
    if (a.Family() == AF_INET6 && a.Length() >= sizeof(sockaddr_in6) &&
        b.Length() >= sizeof(sockaddr_in6)) {
        sockaddr_in6 x{};
        sockaddr_in6 y{};
        std::memcpy(&x, a.Get(), sizeof x);
        std::memcpy(&y, b.Get(), sizeof y);
        // Ports are compared in network order, which is enough for equality. The scope matters
        // because fe80::1 on two interfaces can be two hosts.
        return std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0 &&
               x.sin6_port == y.sin6_port && x.sin6_scope_id == y.sin6_scope_id;
    }
    return false;
}

} // namespace tarnwick
