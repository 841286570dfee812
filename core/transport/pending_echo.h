#pragma once

#include "core/transport/arrival_stamp.h"

#include <memory>
#include <netinet/in.h>
#include <optional>

namespace tarnwick {

// How this process sends an ICMP echo.
enum class IcmpSocketKind {
    None,     // it cannot; every Ping gives -1
    Datagram, // an unprivileged ICMP datagram socket, where net.ipv4.ping_group_range admits us
    Raw,      // a raw ICMP socket, for root or with CAP_NET_RAW
};

// Whether this process may open an ICMP socket of the kind.
bool CanOpenIcmpSocket(IcmpSocketKind kind);

// One ICMP echo on a socket of its own, sent and not yet answered. The owner waits for the
// socket to be readable (alone, or among many others in one poll loop) and hands the events
// to OnReady until it gives a result; there is no time-out here.
class PendingEcho {
public:
    static constexpr int kTimeToLive = 255;

    // Opens a socket of the kind and sends one echo without payload (time-to-live 255) to the
    // address. Nothing when the socket cannot be opened or the echo cannot be sent.
    static std::unique_ptr<PendingEcho> Send(IcmpSocketKind kind, in_addr address);

    ~PendingEcho();
    PendingEcho(const PendingEcho&) = delete;
    PendingEcho& operator=(const PendingEcho&) = delete;

    int Fd() const { return fd_; }

    // Reads one message without waiting, after poll reported revents (POLLIN, POLLERR, ...)
    // for Fd(): the round trip in whole milliseconds once our reply is in, -1 when the echo
    // failed (an ICMP error about it, a socket error), nothing while it is still out.
    std::optional<int> OnReady(short revents);

private:
    PendingEcho(int fd, IcmpSocketKind kind) : fd_(fd), kind_(kind) {}

    int fd_;
    IcmpSocketKind kind_;
    SendStamp sentAt_;
    // What we wait for: target and sequence, and the identifier when it is known.
    std::uint32_t target_ = 0;
    std::optional<std::uint16_t> identifier_;
    std::uint16_t sequence_ = 0;
};

} // namespace tarnwick
