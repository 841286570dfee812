#include "core/watch/watch_alerts.h"

namespace tarnwick {

WatchRise WatchAlerts::Answered(const std::string& server, const WatchConditions& held,
                                Clock::time_point now) {
    Seen& seen = servers_[server];
    WatchRise rise;
    rise.humans = held.humans.has_value() && !seen.held.humans.has_value();
    rise.freeSlot = held.freeSlot && !seen.held.freeSlot;
    seen.held = held;
    if (!rise.Any()) {
        return rise;
    }
    if (seen.told && now - *seen.told < quietTime_) {
        return {};
    }
    seen.told = now;
    return rise;
}

} // namespace tarnwick
