/*
 * Decides when to ask a full server again and when to stop waiting, and words the wait for the
 * person. The caller asks whether a query is due, reports each one sent and ended, and acts on the
 * state returned. Once the state has left Waiting it does not change again.
 */
#include "core/watch/slot_wait.h"

#include "core/games/game_definition.h"
#include "core/servers/game_server.h"

#include <cstdio>

namespace tarnwick {

bool HasFreeSlot(const GameServer& server, const GameDefinition& game) {
    const int maximum = server.info.GetInt(game.GetMaxPlayersKey(), "0");
    // With a maximum of 16, 15 players leave room and 16 do not.
    return maximum <= 0 || server.GetPlayerCount() < maximum;
}

SlotWait::SlotWait(Clock::time_point start) : start_(start), lastSent_(start), lastAnswer_(start) {}

SlotWait::Clock::time_point SlotWait::NextQuery() const {
    return sentAny_ ? lastSent_ + kPollInterval : start_;
}

bool SlotWait::QueryDue(Clock::time_point now) const {
    return state_ == State::Waiting && !inFlight_ && now >= NextQuery();
}

void SlotWait::QuerySent(Clock::time_point now) {
    // The interval runs from the sending, not from the answer: sent at 10 s and answered at 11 s,
    // the next query is due at 12 s.
    lastSent_ = now;
    sentAny_ = true;
    inFlight_ = true;
}

SlotWait::State SlotWait::QueryEnded(Clock::time_point now, std::optional<bool> freeSlot) {
    // Cleared even when the wait is over, as a query may still be out when the person cancels; its
    // late answer then leaves the state alone.
    inFlight_ = false;
    if (state_ != State::Waiting) {
        return state_;
    }
    if (freeSlot) {
        // An answer from a full server counts too, and starts the silence limit afresh.
        lastAnswer_ = now;
        if (*freeSlot) {
            state_ = State::SlotOpen;
        }
    } else if (now - lastAnswer_ >= kSilenceLimit) {
        // Silence is judged only when a query ends, and counts from the last answer or, before
        // any, from the start.
        state_ = State::Silent;
    }
    return state_;
}

void SlotWait::Cancel() {
    // A wait that already ended keeps its outcome.
    if (state_ == State::Waiting) {
        state_ = State::Cancelled;
    }
}

std::string WaitedServerName(const GameServer& server) {
    std::string name = server.GetName();
    return name.empty() ? server.GetAddressKey() : name;
}

std::string SlotWaitSilenceMessage(std::string_view name) {
    return std::string(name) +
           " has not answered for 30 seconds, so Tarnwick no longer waits for a slot there.";
}

std::string SlotWaitStatus(std::string_view name, SlotWait::Clock::duration elapsed) {
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const long long seconds = total < 0 ? 0 : total;
    char clock[32];
    // 83 seconds give "1:23" and 3723 give "1:02:03".
    if (seconds >= 3600) {
        std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(clock, sizeof clock, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return "Waiting for a slot on " + std::string(name) + " - " + clock;
}

} // namespace tarnwick
