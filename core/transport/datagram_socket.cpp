/*
 * Owns one UDP descriptor and moves datagrams through it without waiting. Open, Close and the
 * moves keep fd_ at either an open descriptor or -1, so each descriptor has one owner and is
 * closed once. SendTo and ReceiveFrom count on an earlier successful Open, while EnableBroadcast
 * and LocalPort test for it themselves.
 */
#include "core/transport/datagram_socket.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {

DatagramSocket& DatagramSocket::operator=(DatagramSocket&& other) noexcept {
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool DatagramSocket::Open(int family) {
    // A socket that was open is given up, with its port, even when the new one cannot be made.
    Close();
    if (family != AF_INET && family != AF_INET6) {
        return false;
    }
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        return false;
    }
    // The zeroed storage leaves the port at 0, which asks bind for a free one.
    sockaddr_storage any{};
    socklen_t anyLength = sizeof(sockaddr_in);
    if (family == AF_INET6) {
        // IPv6 only, so that an IPv4-mapped sender never reaches a socket meant for IPv6.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto* any6 = reinterpret_cast<sockaddr_in6*>(&any);
        any6->sin6_family = AF_INET6;
        any6->sin6_addr = in6addr_any;
        anyLength = sizeof(sockaddr_in6);
    } else {
        auto* any4 = reinterpret_cast<sockaddr_in*>(&any);
        any4->sin_family = AF_INET;
        any4->sin_addr.s_addr = htonl(INADDR_ANY);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), anyLength) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only after bind succeeded, so IsOpen never reports a half-made socket.
    fd_ = fd;
    return true;
}

void DatagramSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool DatagramSocket::EnableBroadcast() const {
    const int on = 1;
    return fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

std::uint16_t DatagramSocket::LocalPort() const {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return 0;
    }
    if (bound.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

bool DatagramSocket::SendTo(const SocketAddress& to, std::string_view bytes) const {
    return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT, to.Get(),
                    to.Length()) == static_cast<ssize_t>(bytes.size());
}

DatagramSocket::Received DatagramSocket::ReceiveFrom(std::span<char> buffer) const {
    Received received;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC: the length of the whole datagram, even when it did not fit.
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    // Zero is an empty datagram, not a closed peer, so only negative values leave here. An
    // interrupted call counts as nothing waiting rather than as an error.
    if (got < 0) {
        received.kind = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR
                            ? Received::Kind::Nothing
                            : Received::Kind::Error;
        return received;
    }
    received.kind = Received::Kind::Datagram;
    // A 2000-byte datagram read into a 1400-byte buffer gives got = 2000: truncated is set and
    // length becomes 1400, the bytes that are really there.
    received.truncated = static_cast<std::size_t>(got) > buffer.size();
    received.length = received.truncated ? buffer.size() : static_cast<std::size_t>(got);
    received.from = SocketAddress(reinterpret_cast<const sockaddr*>(&from), fromLength);
    return received;
}

} // namespace tarnwick
