#pragma once

#include "core/base/game_id.h"
#include "core/transport/socket_address.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

// A server that answered a search of the local network.
struct LanServer {
    std::string host; // its address in the usual text form ("192.168.1.20", "2001:db8::7")
    std::uint16_t port = 0;

    bool operator==(const LanServer&) const = default;
};

struct LanSearch {
    std::vector<LanServer> servers; // in the order they first answered, each once
    int sent = 0;                   // probes that went out
    int refused = 0;                // probes the system would not send (no route, no socket)
    int linkLocal = 0; // answers from IPv6 link-local addresses, which a list cannot reach
};

// The most servers one search keeps: more than any LAN party runs, and a bound on what a
// sender answering from made-up addresses can add to the list.
inline constexpr std::size_t kMaxLanServers = 1024;

// The usual wait for answers: a server on the local network answers in a few milliseconds,
// and a loaded one within a second.
inline constexpr std::chrono::milliseconds kLanWait{1500};

// Sends the game's probe to every target (broadcasts allowed) and gathers the senders of the
// answers that come within the wait. Blocks for the whole wait unless cancel is set (checked
// a few times a second).
LanSearch SearchLan(GameId game, std::span<const SocketAddress> targets,
                    std::chrono::milliseconds wait = kLanWait,
                    const std::atomic<bool>* cancel = nullptr);

} // namespace tarnwick
