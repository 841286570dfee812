/*
 * Turns a socket address into a small key that can be compared and hashed. Of copies the fields
 * that tell peers apart into a zeroed key, and EndpointKeyHash mixes those same fields, so equal
 * keys have equal hashes.
 */
#include "core/transport/endpoint_key.h"

#include <cstring>
#include <netinet/in.h>

namespace tarnwick {

std::optional<EndpointKey> EndpointKey::Of(const SocketAddress& address) {
    EndpointKey key;
    key.family = address.Family();
    // The stated length must cover the whole structure before it is copied out.
    if (key.family == AF_INET && address.Length() >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, address.Get(), sizeof in);
        key.port = in.sin_port;
        // IPv4 fills 4 of the 16 bytes; the other 12 stay zero, which both the comparison and the
        // hash rely on.
        std::memcpy(key.address.data(), &in.sin_addr, sizeof in.sin_addr);
        return key;
    }
    if (key.family == AF_INET6 && address.Length() >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address.Get(), sizeof in6);
        key.port = in6.sin6_port;
        key.scope = in6.sin6_scope_id;
        std::memcpy(key.address.data(), &in6.sin6_addr, sizeof in6.sin6_addr);
        return key;
    }
    return std::nullopt;
}

std::size_t EndpointKeyHash::operator()(const EndpointKey& key) const noexcept {
    // FNV-1a over the fields that tell endpoints apart.
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ULL;
    };
    mix(static_cast<std::uint64_t>(key.family));
    mix(key.port);
    mix(key.scope);
    for (const std::uint8_t byte : key.address) {
        mix(byte);
    }
    return static_cast<std::size_t>(hash);
}

} // namespace tarnwick
