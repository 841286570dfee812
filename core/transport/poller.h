#pragma once

#include "core/transport/arrival_stamp.h"

#include <cstdint>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

namespace tarnwick {

class NameResolver;
class PendingEcho;
class QuerySocket;
class SharedQuerySocket;

// Waits for many sockets at once (one epoll instance). Each watched socket is known by a token
// its owner chooses, such as a query's slot, so that sockets which come and go with their
// queries and sockets which live as long as the poller are served alike; a socket leaves the
// poller when it is closed.
//
// While a poller lives, the thread that opened it wakes from its timed waits as closely as the
// kernel can (a timer slack of 1 ns), so that paced sends keep their spacing; the thread's old
// slack comes back when the poller goes. A poller is used by that one thread.
class Poller {
public:
    // What a watched socket has for its owner, in poll(2) terms (POLLIN, POLLERR, POLLHUP).
    struct Event {
        std::uint64_t token;
        short events;
    };

    // A poller, or null with the system's reason in error (such as no descriptor left).
    static std::unique_ptr<Poller> Open(std::error_code& error);
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // Watches for a reply on the socket (replies on a shared one), an answer to the echo, or the
    // resolver's answers under the token; false when the system refuses.
    bool Watch(const QuerySocket& socket, std::uint64_t token);
    bool Watch(const SharedQuerySocket& socket, std::uint64_t token);
    bool Watch(const PendingEcho& echo, std::uint64_t token);
    bool Watch(const NameResolver& resolver, std::uint64_t token);

    // Waits until a watched socket has something or the time comes (not at all when it has
    // passed), and returns what the sockets have; the events stay until the next Wait.
    std::span<const Event> Wait(SteadyClock::time_point until);

private:
    Poller(int fd, long oldTimerSlack);
    bool WatchDescriptor(int fd, std::uint64_t token);

    int fd_;
    long oldTimerSlack_;
    std::vector<Event> events_;
};

} // namespace tarnwick
