#pragma once

#include "core/transport/pending_echo.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>

namespace tarnwick {

// One ICMP echo to a server, for the optional ICMP ping. One instance for the process; only
// its enabled flag changes, before a refresh starts its workers.
class IcmpPinger {
public:
    static constexpr int kTimeoutMilliseconds = 9999;
    static constexpr int kTimeToLive = PendingEcho::kTimeToLive;

    // Uses the first kind this process may open: a datagram socket, else a raw one.
    IcmpPinger();
    // Considers only the kinds given, in that order, and waits timeoutMilliseconds for each
    // echo: for tests that pin one kind (or none) or cannot afford the full wait.
    explicit IcmpPinger(std::initializer_list<IcmpSocketKind> allowed,
                        int timeoutMilliseconds = kTimeoutMilliseconds);

    // Whether this process can send an ICMP echo at all.
    bool IsLoaded() const { return kind_ != IcmpSocketKind::None; }
    IcmpSocketKind Kind() const { return kind_; }
    bool IsEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

    // Round trip in milliseconds of one echo to a dotted-quad or IPv6 address (ICMPv6), or -1
    // when disabled, not loaded for that family, for a host name, on an error or when no
    // reply comes within the time-out.
    // Safe to call from many threads at once: every call has a socket of its own.
    int Ping(const std::string& host) const;

    // The same echo without the wait, for a caller that waits on many at once: nothing when
    // Ping would give -1 at once (disabled, not loaded, not a dotted quad, or the echo could
    // not be sent). The caller gives up after TimeoutMilliseconds().
    std::unique_ptr<PendingEcho> StartEcho(const std::string& host) const;
    int TimeoutMilliseconds() const { return timeoutMilliseconds_; }

private:
    IcmpSocketKind kind_ = IcmpSocketKind::None;
    IcmpSocketKind kind6_ = IcmpSocketKind::None; // what ICMPv6 may use
    int timeoutMilliseconds_ = kTimeoutMilliseconds;
    std::atomic<bool> enabled_{true};
};

} // namespace tarnwick
