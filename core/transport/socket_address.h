#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace tarnwick {

// An address a UDP socket connects or sends to, IPv4 or IPv6.
class SocketAddress {
public:
    SocketAddress() = default;
    // A copy of a system address (of at most sizeof(sockaddr_storage) bytes).
    SocketAddress(const sockaddr* address, socklen_t length);

    // The address of a host written as numbers (a dotted quad or an IPv6 address) at a port;
    // nothing for a name, which needs the resolver.
    static std::optional<SocketAddress> FromNumericHost(const std::string& host,
                                                        std::uint16_t port);

    int Family() const { return storage_.ss_family; }
    // The address as IPv4, or nothing for another family.
    std::optional<sockaddr_in> IPv4() const;
    // The address as IPv6, or nothing for another family.
    std::optional<sockaddr_in6> IPv6() const;
    const sockaddr* Get() const;
    socklen_t Length() const { return length_; }
    // "a.b.c.d:port", "[v6]:port"; empty for another family.
    std::string Text() const;

private:
    sockaddr_storage storage_{};
    socklen_t length_ = 0;
};

// Whether two addresses name the same host and port (IPv6: and the same scope).
bool SameEndpoint(const SocketAddress& a, const SocketAddress& b);

} // namespace tarnwick
