/*
 * Compares each answer of a watched server with the one before, and words the conditions that
 * newly hold.
 */
#include "core/watch/watch_alerts.h"

#include "core/servers/game_server.h"
#include "core/watch/slot_wait.h"

namespace tarnwick {

WatchRise WatchAlerts::Answered(const std::string& server, const WatchConditions& held,
                                Clock::time_point now) {
    Seen& seen = servers_[server];
    WatchRise rise;
    rise.humans = held.humans.has_value() && !seen.held.humans.has_value();
    rise.freeSlot = held.freeSlot && !seen.held.freeSlot;
    // Stored before the quiet time is checked, so a rise held back is not told later just because
    // its condition still holds.
    seen.held = held;
    if (!rise.Any()) {
        return rise;
    }
    // An untold rise does not extend the quiet time: told at minute 0, one at 4 is dropped and one
    // at 11 is told.
    if (seen.told && now - *seen.told < quietTime_) {
        return {};
    }
    seen.told = now;
    return rise;
}

std::string WatchRiseText(const WatchRise& rise, const GameServer& server) {
    std::string text;
    if (rise.humans) {
        const int humans = server.GetPlayerCount() - server.bots;
        text = std::to_string(humans) + (humans == 1 ? " player" : " players");
    }
    if (rise.freeSlot) {
        text += text.empty() ? "a free slot" : " and a free slot";
    }
    return text + " on " + WaitedServerName(server) + " (" + server.GetMap() + ")";
}

} // namespace tarnwick
