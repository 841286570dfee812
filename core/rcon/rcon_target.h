#pragma once

#include "core/transport/socket_address.h"

#include <cstdint>
#include <string>

namespace tarnwick {

// Where a remote console's password and commands go: the one address of the server, IPv4 when
// the host has one, else IPv6.
struct RconTarget {
    enum class Problem {
        None,
        Unresolved, // the host has no address
        Ambiguous,  // the host names several of that family: sending to one would be a guess
    };
    Problem problem = Problem::Unresolved;
    SocketAddress address;
};

// Resolves the server's host (an address text needs no look-up; a name may need the network,
// so this may block).
RconTarget ResolveRconTarget(const std::string& host, std::uint16_t port);

} // namespace tarnwick
