#pragma once

#include <atomic>
#include <string>

namespace tarnwick {

// One ICMP echo to a server, for the optional ICMP ping. One instance for the process; only
// its enabled flag changes, before a refresh starts its workers.
class IcmpPinger {
public:
    IcmpPinger();

    // Whether this process can send an ICMP echo at all.
    bool IsLoaded() const { return loaded_; }
    bool IsEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

    // Round trip in milliseconds of one echo to a dotted-quad address, or -1.
    int Ping(const std::string& host) const;

private:
    bool loaded_ = false;
    std::atomic<bool> enabled_{true};
};

} // namespace tarnwick
