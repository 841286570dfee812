/*
 * Pings numeric addresses with a kind of ICMP socket chosen per address family. The constructor
 * makes that choice once; StartEcho uses it to send an echo and hands the caller the PendingEcho,
 * and Ping wraps this in a wait that ends with a result or at the timeout.
 */
#include "core/transport/icmp_pinger.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>

namespace tarnwick {

IcmpPinger::IcmpPinger() : IcmpPinger({IcmpSocketKind::Datagram, IcmpSocketKind::Raw}) {}

IcmpPinger::IcmpPinger(std::initializer_list<IcmpSocketKind> allowed, int timeoutMilliseconds)
    : timeoutMilliseconds_(timeoutMilliseconds) {
    for (const IcmpSocketKind kind : allowed) {
        // The first kind that opens is kept, so the order of the list is the order of preference.
        // A later kind can still serve the other family.
        if (kind_ == IcmpSocketKind::None && CanOpenIcmpSocket(kind, AF_INET)) {
            kind_ = kind;
        }
        if (kind6_ == IcmpSocketKind::None && CanOpenIcmpSocket(kind, AF_INET6)) {
            kind6_ = kind;
        }
    }
}

std::unique_ptr<PendingEcho> IcmpPinger::StartEcho(const std::string& host) const {
    // A NUL would end c_str() early and let the address in front of it pass for the whole host.
    if (!IsEnabled() || host.find('\0') != std::string::npos) {
        return nullptr;
    }
    // An address only: a host name is never looked up here.
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) {
        return address.s_addr == htonl(INADDR_ANY) ? nullptr : PendingEcho::Send(kind_, address);
    }
    in6_addr address6{};
    if (::inet_pton(AF_INET6, host.c_str(), &address6) == 1 &&
        !IN6_IS_ADDR_UNSPECIFIED(&address6)) {
        return PendingEcho::Send(kind6_, address6);
    }
    return nullptr;
}

int IcmpPinger::Ping(const std::string& host) const {
    using Clock = std::chrono::steady_clock;
    // Set before the send, so the time StartEcho takes counts against the timeout.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMilliseconds_);
    const std::unique_ptr<PendingEcho> echo = StartEcho(host);
    if (!echo) {
        return -1;
    }
    for (;;) {
        // Rounded up, so 0.4 ms left still waits 1 ms. Working it out anew each round keeps
        // signals and unrelated traffic from extending the wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return -1;
        }
        pollfd waiting{echo->Fd(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return -1;
        }
        // No value means the echo is still undecided, so the loop waits for the time that is left.
        if (const std::optional<int> result = echo->OnReady(waiting.revents)) {
            return *result;
        }
    }
}

} // namespace tarnwick
