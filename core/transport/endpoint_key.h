#pragma once

#include "core/transport/socket_address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarnwick {

// A peer's address and port in a form a hash map can key on: the family, the port and the
// address bytes (IPv4 or IPv6 with its scope), nothing else of the system's structure.
struct EndpointKey {
    int family = 0;
    std::uint16_t port = 0; // in network order, as the system holds it
    std::uint32_t scope = 0;
    std::array<std::uint8_t, 16> address{};

    // The key of an IPv4 or IPv6 address; nothing for another family.
    static std::optional<EndpointKey> Of(const SocketAddress& address);

    bool operator==(const EndpointKey&) const = default;
};

struct EndpointKeyHash {
    std::size_t operator()(const EndpointKey& key) const noexcept;
};

} // namespace tarnwick
