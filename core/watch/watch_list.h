#pragma once

#include "core/settings/settings_layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class GameDefinition;
class GameServer;
class SettingsStore;

// "Settings\WatchInterval": seconds between the window's rounds of queries to the watched
// servers; 0 stops watching.
inline constexpr IntSetting kWatchInterval{
    kSettingsSection, "WatchInterval", 60, IntRule::Range, 0, 3600};
inline constexpr int kMinWatchInterval = 10;
// The stored interval: 0, or 10 to 3,600 (1 to 9 read as 10, so a slip never floods servers).
int ReadWatchInterval(const SettingsStore& store);

// A server kept watch on, and what the player waits for there.
struct WatchedServer {
    std::string host;
    int port = 0;
    // "has at least N human players"; 0: no such condition.
    int humans = 1;
    // "has a free slot" (HasFreeSlot).
    bool freeSlot = false;

    // "host:port" ("[2001:db8::7]:27960"), as the server records write theirs.
    std::string AddressKey() const;
};

// "host:port" ("[2001:db8::7]:27960"), as WatchedServer::AddressKey and the server records write
// it, split into the host and a port of 1 to 65535; nothing for any other text.
std::optional<std::pair<std::string, int>> SplitAddress(std::string_view address);

// The game's watches in the settings: "Settings\Games\<name>\Watched\<host:port>" with the
// values "Humans" and "FreeSlot", in the store's order. A sub-key that names no host:port, or
// holds neither condition, is skipped.
std::vector<WatchedServer> ReadWatches(const SettingsStore& store, std::string_view gameName);
// Adds the watch, or replaces the conditions of the server's watch.
void WriteWatch(SettingsStore& store, std::string_view gameName, const WatchedServer& watch);
// False when the server was not watched.
bool RemoveWatch(SettingsStore& store, std::string_view gameName, std::string_view host, int port);

// What holds for a watched server after an answer.
struct WatchConditions {
    std::optional<int> humans; // the humans, when the humans condition holds
    bool freeSlot = false;     // the free-slot condition holds
    bool Any() const { return humans.has_value() || freeSlot; }
};
WatchConditions ConditionsHeld(const WatchedServer& watch, const GameServer& server,
                               const GameDefinition& game);

} // namespace tarnwick
