#pragma once

#include "core/transport/socket_address.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// The IPv4 and IPv6 UDP addresses of a host, as Connect would try them: IPv4 first.
std::vector<SocketAddress> ResolveUdpHost(const std::string& host, std::uint16_t port);

// Looks host names up on helper threads, so that a poll loop never waits for the resolver.
// Answers come back in any order; WakeFd() (an eventfd) becomes readable when there are new
// ones. Destroying it does not wait: a thread still inside the resolver finishes on its own
// and its answer is dropped.
class NameResolver {
public:
    struct Answer {
        std::size_t id;                       // as given to Ask
        std::vector<SocketAddress> addresses; // empty: the name does not resolve
    };

    // A resolver for up to `threads` lookups at once; null when its wake-up cannot be made.
    static std::unique_ptr<NameResolver> Open(int threads = 4);
    ~NameResolver();
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // Queues a lookup of host and port, answered under id. False when no thread could start.
    bool Ask(std::size_t id, std::string host, std::uint16_t port);

    // Readable while answers wait to be taken.
    int WakeFd() const;
    // The answers that came in since the last call; clears the wake-up.
    std::vector<Answer> Take();

private:
    struct Shared;
    explicit NameResolver(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace tarnwick
