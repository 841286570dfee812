#pragma once

#include "core/watch/watch_list.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace tarnwick {

class GameDefinition;
class GameServer;

// Which of a watched server's conditions became true with an answer.
struct WatchRise {
    bool humans = false;
    bool freeSlot = false;
    bool Any() const { return humans || freeSlot; }
};

// Decides when a watched server is worth telling of: a condition that becomes true (it did not
// hold at the server's previous answer, or there was none) is a rise; one that stays true is
// not. Conditions that flap (3, 0, 3 players) would tell at every rise, so after a rise is told,
// the server's further rises stay untold for the quiet time. A server that does not answer keeps
// what held at its last answer: one lost datagram is no rise. Pure: the caller gives the times.
class WatchAlerts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kQuietTime{10};

    // quietTime 0 tells every rise.
    explicit WatchAlerts(Clock::duration quietTime = kQuietTime) : quietTime_(quietTime) {}

    // The server (any text that names it: game and address) answered, and this holds now.
    // Returns the rises to tell (none while the server is quiet).
    WatchRise Answered(const std::string& server, const WatchConditions& held,
                       Clock::time_point now);
    // The server is watched no more: a new watch starts afresh.
    void Forget(const std::string& server) { servers_.erase(server); }

private:
    struct Seen {
        WatchConditions held;
        std::optional<Clock::time_point> told;
    };
    Clock::duration quietTime_;
    std::map<std::string, Seen> servers_;
};

// What a rise says of the server, in its own bytes: "3 players on NAME (MAP)", "a free slot on
// NAME (MAP)", or "3 players and a free slot on NAME (MAP)" (the address while it has no name).
std::string WatchRiseText(const WatchRise& rise, const GameServer& server);

} // namespace tarnwick
