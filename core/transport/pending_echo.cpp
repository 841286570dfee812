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
#endif

namespace tarnwick {

namespace {

int OpenIcmpSocket(IcmpSocketKind kind) {
    const int type = kind == IcmpSocketKind::Raw ? SOCK_RAW : SOCK_DGRAM;
    return ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
}

bool Configure(int fd, IcmpSocketKind kind) {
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
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET) {
        return std::nullopt;
    }
    return ntohs(local.sin_port);
}

} // namespace

bool CanOpenIcmpSocket(IcmpSocketKind kind) {
    if (kind == IcmpSocketKind::None) {
        return false;
    }
    const int fd = OpenIcmpSocket(kind);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::unique_ptr<PendingEcho> PendingEcho::Send(IcmpSocketKind kind, in_addr address) {
    if (kind == IcmpSocketKind::None) {
        return nullptr;
    }
    const int fd = OpenIcmpSocket(kind);
    if (fd < 0) {
        return nullptr;
    }
    std::unique_ptr<PendingEcho> echo(new PendingEcho(fd, kind));
    if (!Configure(fd, kind)) {
        return nullptr;
    }
    echo->target_ = ntohl(address.s_addr);
    echo->sequence_ = NextSequence();
    // A datagram socket overwrites the identifier and the checksum with its own.
    const std::uint16_t identifier = kind == IcmpSocketKind::Raw ? EchoIdentifier() : 0;
    const auto request = MakeEchoRequest(identifier, echo->sequence_);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    echo->sentAt_ = SendStamp::Now();
    if (::sendto(fd, request.data(), request.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
        return nullptr;
    }
    echo->identifier_ = kind == IcmpSocketKind::Raw ? identifier : KernelIdentifier(fd);
    return echo;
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
    sockaddr_in from{};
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
    const std::uint32_t source = ntohl(from.sin_addr.s_addr);
    const EchoExpectation expected{target_, identifier_, sequence_};
    EchoMatch match = EchoMatch::Unrelated;
    if (queuedError) {
        match = MatchQueuedError(bytes, source, expected);
    } else if (kind_ == IcmpSocketKind::Raw) {
        match = MatchIpPacket(bytes, expected);
    } else {
        match = MatchIcmpMessage(bytes, source, expected);
    }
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
