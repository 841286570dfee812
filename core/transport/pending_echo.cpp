#include "core/transport/pending_echo.h"

#include "core/transport/icmp_echo.h"

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <random>
#include <span>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#endif
#include <cstring>

namespace tarnwick {

namespace {

int OpenIcmpSocket(IcmpSocketKind kind, int family) {
    const int type = kind == IcmpSocketKind::Raw ? SOCK_RAW : SOCK_DGRAM;
    const int protocol = family == AF_INET6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
    return ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
}

bool Configure6(int fd, IcmpSocketKind kind) {
    const int hops = PendingEcho::kTimeToLive;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops) != 0) {
        return false;
    }
    EnableArrivalStamps(fd);
#if defined(__linux__)
    if (kind == IcmpSocketKind::Datagram) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    } else {
        icmp6_filter filter{};
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (const int type : {ICMP6_ECHO_REPLY, ICMP6_DST_UNREACH, ICMP6_PACKET_TOO_BIG,
                               ICMP6_TIME_EXCEEDED, ICMP6_PARAM_PROB}) {
            ICMP6_FILTER_SETPASS(type, &filter);
        }
        ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    }
#else
    (void)kind;
#endif
    return true;
}

bool Configure(int fd, IcmpSocketKind kind, int family) {
    if (family == AF_INET6) {
        return Configure6(fd, kind);
    }
    const int ttl = PendingEcho::kTimeToLive;
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) {
        return false;
    }
    EnableArrivalStamps(fd);
#if defined(__linux__)
    // The echo goes out without the don't-fragment flag, like any plain echo.
    const int noPathMtuDiscovery = IP_PMTUDISC_DONT;
    ::setsockopt(fd, IPPROTO_IP, IP_MTU_DISCOVER, &noPathMtuDiscovery, sizeof noPathMtuDiscovery);
    if (kind == IcmpSocketKind::Datagram) {
        // The kernel hands an ICMP error about our echo to this socket only when asked; it
        // then wakes the wait at once instead of leaving it to the time-out.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    } else {
        // A raw socket sees every ICMP message the host receives; let through only replies
        // and the errors that can be about an echo.
        icmp_filter filter{};
        filter.data = ~(1U << ICMP_ECHOREPLY | 1U << ICMP_DEST_UNREACH | 1U << ICMP_SOURCE_QUENCH |
                        1U << ICMP_TIME_EXCEEDED | 1U << ICMP_PARAMETERPROB);
        ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
#else
    (void)kind;
#endif
    return true;
}

// The identifier tells this process's echoes from those of other processes, whose raw
// sockets see the same replies; the sequence number tells this process's concurrent echoes
// apart. The process id goes in at every call so that a forked child differs as well.
std::uint16_t EchoIdentifier() {
    static const std::uint16_t salt = static_cast<std::uint16_t>(std::random_device{}());
    return static_cast<std::uint16_t>(salt ^ static_cast<std::uint16_t>(::getpid()));
}

std::uint16_t NextSequence() {
    static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(std::random_device{}())};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The identifier the kernel gave a datagram socket's echoes: it is the socket's "port".
std::optional<std::uint16_t> KernelIdentifier(int fd) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return std::nullopt;
    }
    if (local.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    }
    if (local.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    }
    return std::nullopt;
}

} // namespace

bool CanOpenIcmpSocket(IcmpSocketKind kind, int family) {
    if (kind == IcmpSocketKind::None) {
        return false;
    }
    const int fd = OpenIcmpSocket(kind, family);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::unique_ptr<PendingEcho> PendingEcho::Open(IcmpSocketKind kind, int family) {
    if (kind == IcmpSocketKind::None) {
        return nullptr;
    }
    const int fd = OpenIcmpSocket(kind, family);
    if (fd < 0) {
        return nullptr;
    }
    std::unique_ptr<PendingEcho> echo(new PendingEcho(fd, kind, family));
    if (!Configure(fd, kind, family)) {
        return nullptr;
    }
    echo->sequence_ = NextSequence();
    return echo;
}

std::unique_ptr<PendingEcho> PendingEcho::Send(IcmpSocketKind kind, in_addr address) {
    std::unique_ptr<PendingEcho> echo = Open(kind, AF_INET);
    if (!echo) {
        return nullptr;
    }
    echo->target_ = ntohl(address.s_addr);
    // A datagram socket overwrites the identifier and the checksum with its own.
    const std::uint16_t identifier = kind == IcmpSocketKind::Raw ? EchoIdentifier() : 0;
    const auto request = MakeEchoRequest(identifier, echo->sequence_);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    if (!echo->SendRequest(request, reinterpret_cast<const sockaddr*>(&peer), sizeof peer)) {
        return nullptr;
    }
    echo->identifier_ = kind == IcmpSocketKind::Raw ? identifier : KernelIdentifier(echo->fd_);
    return echo;
}

std::unique_ptr<PendingEcho> PendingEcho::Send(IcmpSocketKind kind, const in6_addr& address) {
    std::unique_ptr<PendingEcho> echo = Open(kind, AF_INET6);
    if (!echo) {
        return nullptr;
    }
    std::memcpy(echo->target6_.data(), &address, echo->target6_.size());
    const std::uint16_t identifier = kind == IcmpSocketKind::Raw ? EchoIdentifier() : 0;
    const auto request = MakeEcho6Request(identifier, echo->sequence_);

    sockaddr_in6 peer{};
    peer.sin6_family = AF_INET6;
    peer.sin6_addr = address;
    if (!echo->SendRequest(request, reinterpret_cast<const sockaddr*>(&peer), sizeof peer)) {
        return nullptr;
    }
    echo->identifier_ = kind == IcmpSocketKind::Raw ? identifier : KernelIdentifier(echo->fd_);
    return echo;
}

bool PendingEcho::SendRequest(std::span<const std::uint8_t> request, const sockaddr* peer,
                              socklen_t peerLength) {
    sentAt_ = SendStamp::Now();
    return ::sendto(fd_, request.data(), request.size(), MSG_NOSIGNAL, peer, peerLength) >= 0;
}

EchoMatch PendingEcho::Match(std::span<const std::uint8_t> bytes, const sockaddr_storage& from,
                             bool queuedError) const {
    if (from.ss_family != family_) {
        return EchoMatch::Unrelated;
    }
    if (family_ == AF_INET6) {
        IPv6Bytes source{};
        std::memcpy(source.data(), &reinterpret_cast<const sockaddr_in6*>(&from)->sin6_addr,
                    source.size());
        const Echo6Expectation expected{target6_, identifier_, sequence_};
        return queuedError ? MatchQueuedError6(bytes, source, expected)
                           : MatchIcmp6Message(bytes, source, expected);
    }
    const std::uint32_t source =
        ntohl(reinterpret_cast<const sockaddr_in*>(&from)->sin_addr.s_addr);
    const EchoExpectation expected{target_, identifier_, sequence_};
    if (queuedError) {
        return MatchQueuedError(bytes, source, expected);
    }
    if (kind_ == IcmpSocketKind::Raw) {
        return MatchIpPacket(bytes, expected);
    }
    return MatchIcmpMessage(bytes, source, expected);
}

PendingEcho::~PendingEcho() {
    ::close(fd_);
}

std::optional<int> PendingEcho::OnReady(short revents) {
    if ((revents & (POLLHUP | POLLNVAL)) != 0) {
        return -1;
    }
    // On a datagram socket an ICMP error about an echo with our identifier waits in the error
    // queue; on a raw socket errors arrive as ordinary messages.
    const bool queuedError = (revents & POLLERR) != 0;
    if (queuedError && kind_ != IcmpSocketKind::Datagram) {
        return -1;
    }

    // Larger than any reply to us; anything cut short is someone else's.
    std::array<std::uint8_t, 2048> buffer{};
    sockaddr_storage from{};
    iovec part{buffer.data(), buffer.size()};
    StampBuffer control;
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    const ssize_t received =
        ::recvmsg(fd_, &message, MSG_DONTWAIT | (queuedError ? MSG_ERRQUEUE : 0));
    const SteadyClock::time_point readAt = SteadyClock::now();
    if (received < 0) {
        if (queuedError) {
            return -1;
        }
        // A datagram socket reports a pending ICMP error once through an ordinary receive,
        // before its data; which echo it concerns is told by the error queue, next round.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ||
            kind_ == IcmpSocketKind::Datagram) {
            return std::nullopt;
        }
        return -1;
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        return std::nullopt;
    }

    const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(received));
    const EchoMatch match = Match(bytes, from, queuedError);
    if (match == EchoMatch::Reply) {
        return static_cast<int>(
            NearestMilliseconds(RoundTrip(sentAt_, ArrivalStampOf(message), readAt)));
    }
    if (match == EchoMatch::Error) {
        return -1;
    }
    return std::nullopt;
}

} // namespace tarnwick
