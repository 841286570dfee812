#pragma once

#include "core/transport/arrival_stamp.h"
#include "core/transport/icmp_echo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/socket.h>

namespace tarnwick {

// How this process sends an ICMP echo.
enum class IcmpSocketKind {
    None,     // it cannot; every Ping gives -1
    Datagram, // an unprivileged ICMP datagram socket, where net.ipv4.ping_group_range admits us
    Raw,      // a raw ICMP socket, for root or with CAP_NET_RAW
};

// Whether this process may open an ICMP socket of the kind, for IPv4 (AF_INET) or IPv6
// (AF_INET6, an ICMPv6 socket).
bool CanOpenIcmpSocket(IcmpSocketKind kind, int family = AF_INET);

// One ICMP echo on a socket of its own, sent and not yet answered. The owner waits for the
// socket to be readable (alone, or among many others in one poll loop) and hands the events
// to OnReady until it gives a result; there is no time-out here.
class PendingEcho {
public:
    static constexpr int kTimeToLive = 255;

    // Opens a socket of the kind and sends one echo without payload (time-to-live 255) to the
    // address. Nothing when the socket cannot be opened or the echo cannot be sent.
    static std::unique_ptr<PendingEcho> Send(IcmpSocketKind kind, in_addr address);
    // The same over IPv6, an ICMPv6 echo with a hop limit of 255.
    static std::unique_ptr<PendingEcho> Send(IcmpSocketKind kind, const in6_addr& address);

    ~PendingEcho();
    PendingEcho(const PendingEcho&) = delete;
    PendingEcho& operator=(const PendingEcho&) = delete;

    int Fd() const { return fd_; }

    // Reads one message without waiting, after poll reported revents (POLLIN, POLLERR, ...)
    // for Fd(): the round trip in whole milliseconds once our reply is in, -1 when the echo
    // failed (an ICMP error about it, a socket error), nothing while it is still out.
    std::optional<int> OnReady(short revents);

private:
    PendingEcho(int fd, IcmpSocketKind kind, int family) : fd_(fd), kind_(kind), family_(family) {}
    // A configured socket of the kind and family with the next sequence number; nothing when
    // it cannot be had.
    static std::unique_ptr<PendingEcho> Open(IcmpSocketKind kind, int family);
    // Whether a message read from the socket, from the sender (for a queued error, where the
    // echo went), is our reply or an error about our echo.
    EchoMatch Match(std::span<const std::uint8_t> bytes, const sockaddr_storage& from,
                    bool queuedError) const;
    // Sends the request to the peer; false when it could not go out.
    bool SendRequest(std::span<const std::uint8_t> request, const sockaddr* peer,
                     socklen_t peerLength);

    int fd_;
    IcmpSocketKind kind_;
    int family_;
    SendStamp sentAt_;
    // What we wait for: target and sequence, and the identifier when it is known.
    std::uint32_t target_ = 0;
    std::array<std::uint8_t, 16> target6_{};
    std::optional<std::uint16_t> identifier_;
    std::uint16_t sequence_ = 0;
};

} // namespace tarnwick
