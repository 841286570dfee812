#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::test {

// Whether this machine (or the network namespace the caller is in) has the IPv6 loopback
// address ::1; tests of IPv6 skip, saying so, where it has none.
inline bool HasIPv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

#define SKIP_WITHOUT_IPV6()                                                                        \
    if (!::tarnwick::test::HasIPv6Loopback()) {                                                    \
        GTEST_SKIP() << "this machine has no IPv6 loopback address ::1";                           \
    }

} // namespace tarnwick::test
