/*
 * Moves the query settings between the store and a struct and turns them into the engine's
 * settings.
 */
#include "core/document/query_settings.h"

#include "core/settings/settings_layout.h"

#include <algorithm>

namespace tarnwick {

QuerySettings ReadQuerySettings(const SettingsStore& store) {
    // The values follow the member order of QuerySettings.
    return {ReadFlag(store, kUseICMPPing), ReadSetting(store, kQueryServerCount),
            ReadFlag(store, kFastRefresh), ReadFlag(store, kLiveRefresh),
            ReadSetting(store, kPingSamples)};
}

void WriteQuerySettings(SettingsStore& store, const QuerySettings& settings) {
    WriteFlag(store, kUseICMPPing, settings.useICMPPing);
    WriteSetting(store, kQueryServerCount, settings.queryServerCount);
    WriteFlag(store, kFastRefresh, settings.fastRefresh);
    WriteFlag(store, kLiveRefresh, settings.liveRefresh);
    WriteSetting(store, kPingSamples, settings.pingSamples);
}

RefreshSettings MakeRefreshSettings(const QuerySettings& settings, const IcmpPinger* icmp) {
    // Fields not set below, such as the time-out, keep their defaults.
    RefreshSettings refresh;
    refresh.fast = settings.fastRefresh;
    refresh.concurrency = std::clamp(settings.queryServerCount, 1, kMaxQueryServerCount);
    // A null pinger makes the loop time the game's own requests instead.
    refresh.icmp = settings.useICMPPing ? icmp : nullptr;
    // Passed on as it is; RefreshLoop limits it to 1 to 10.
    refresh.pingSamples = settings.pingSamples;
    return refresh;
}

} // namespace tarnwick
