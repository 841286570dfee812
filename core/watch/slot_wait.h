#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class GameDefinition;
class GameServer;

// Whether the server has room for one more player: its humans and bots together stay below its
// maximum players value (the game's key). A server that never said its maximum, or says 0, has
// room.
bool HasFreeSlot(const GameServer& server, const GameDefinition& game);

// The rhythm of waiting for a free slot on one server. One query at a time, each sent at least
// kPollInterval after the one before (so never two within a second: servers drop a client's
// status requests beyond a few a second, a budget the player's other tools share); the wait
// ends when an answer shows a free slot, or when the server has not answered for kSilenceLimit.
// The caller sends, queries and reports; this only decides, on the times it is given.
class SlotWait {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPollInterval{2};
    static constexpr std::chrono::seconds kSilenceLimit{30};

    enum class State {
        Waiting,
        SlotOpen,  // an answer showed a free slot: join now
        Silent,    // no answer for kSilenceLimit
        Cancelled, // the person stopped it
    };

    explicit SlotWait(Clock::time_point start);

    State GetState() const { return state_; }
    // When the next query may be sent: at once for the first, then kPollInterval after the last
    // one was sent (and never while one is out).
    Clock::time_point NextQuery() const;
    bool QueryDue(Clock::time_point now) const;
    void QuerySent(Clock::time_point now);
    // The query ended: with an answer (whether it shows a free slot) or without one.
    State QueryEnded(Clock::time_point now, std::optional<bool> freeSlot);
    void Cancel();
    Clock::duration Elapsed(Clock::time_point now) const { return now - start_; }

private:
    Clock::time_point start_;
    Clock::time_point lastSent_;
    Clock::time_point lastAnswer_;
    bool sentAny_ = false;
    bool inFlight_ = false;
    State state_ = State::Waiting;
};

// What a wait calls the server: its name, or its address while it has none.
std::string WaitedServerName(const GameServer& server);
// "Waiting for a slot on NAME - 1:23" (minutes and seconds; hours too from an hour on).
std::string SlotWaitStatus(std::string_view name, SlotWait::Clock::duration elapsed);
// What the person reads when the server fell silent.
std::string SlotWaitSilenceMessage(std::string_view name);

} // namespace tarnwick
