#pragma once

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace tarnwick {

// One address a host and port resolve to, with what a socket for it needs.
struct ResolvedAddress {
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// The resolver's candidates for host and port (getaddrinfo, no flags, the given family, type
// and protocol), IPv4 ones first and otherwise in its order, so that a name with both kinds of
// address is reached over IPv4; empty when the name does not resolve. Blocks while a name is
// looked up; an address text needs no look-up.
std::vector<ResolvedAddress> ResolveHost(const std::string& host, std::uint16_t port, int family,
                                         int type, int protocol);

} // namespace tarnwick
