#pragma once

#include "core/document/refresh_engine.h"

namespace tarnwick {

class IcmpPinger;
class SettingsStore;

// The "Settings" values that shape a refresh; the Settings dialog edits them.
struct QuerySettings {
    bool useICMPPing = false;  // "UseICMPPing"
    int queryServerCount = 20; // "QueryServerCount": queries at once when not fast, 1 to 20
    bool fastRefresh = true;   // "FastRefresh"
    bool liveRefresh = true;   // "LiveRefresh": the window shows servers as they answer
    int pingSamples = 3;       // "PingSamples": ping samples per server, 1 to 10
};

// Stored values; "QueryServerCount" above 20 reads as 20 and below 0 as 1.
QuerySettings ReadQuerySettings(const SettingsStore& store);
void WriteQuerySettings(SettingsStore& store, const QuerySettings& settings);

// The engine's settings for these values. A query count of 0 (which the Settings dialog cannot
// give) queries one server at a time. icmp may be null (no ICMP ping).
RefreshSettings MakeRefreshSettings(const QuerySettings& settings, const IcmpPinger* icmp);

} // namespace tarnwick
