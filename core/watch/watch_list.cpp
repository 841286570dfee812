/*
 * Stores each watch as a settings sub-key named after the server's address, and tests an answering
 * server against the conditions held there. SplitAddress takes the sub-key's name apart on
 * reading, while writing and removing build it again with JoinHostPort. Nothing is cached between
 * calls, so every read reflects what the store returns at that moment.
 */
#include "core/watch/watch_list.h"

#include "core/servers/game_server.h"
#include "core/settings/settings_layout.h"
#include "core/settings/settings_store.h"
#include "core/transport/address_text.h"
#include "core/watch/slot_wait.h"

#include <charconv>

namespace tarnwick {

namespace {

constexpr std::string_view kWatched = "Watched";
constexpr std::string_view kHumans = "Humans";
constexpr std::string_view kFreeSlot = "FreeSlot";

std::string WatchedKey(std::string_view gameName) {
    return SettingsKey(GameSettingsKey(gameName), kWatched);
}

} // namespace

std::optional<std::pair<std::string, int>> SplitAddress(std::string_view address) {
    const std::optional<HostPortText> split = SplitHostPort(address);
    if (!split || split->host.empty() || !split->port) {
        return std::nullopt;
    }
    int port = 0;
    const std::string_view digits = *split->port;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // Comparing end refuses trailing text such as "27960x", and the error code catches numbers too
    // large for an int. The upper bound matters to AddressKey, whose cast to 16 bits would turn
    // 65536 into 0.
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return std::pair(std::string(split->host), port);
}

int ReadWatchInterval(const SettingsStore& store) {
    const int seconds = ReadSetting(store, kWatchInterval);
    // 0 has to bypass the max, which would otherwise turn "stop watching" into a round every 10
    // seconds.
    return seconds == 0 ? 0 : std::max(seconds, kMinWatchInterval);
}

std::string WatchedServer::AddressKey() const {
    return JoinHostPort(host, static_cast<std::uint16_t>(port));
}

std::vector<WatchedServer> ReadWatches(const SettingsStore& store, std::string_view gameName) {
    std::vector<WatchedServer> watches;
    const std::string parent = WatchedKey(gameName);
    for (const std::string& address : store.SubKeys(parent)) {
        const auto split = SplitAddress(address);
        if (!split) {
            continue;
        }
        const std::string key = SettingsKey(parent, address);
        WatchedServer watch;
        watch.host = split->first;
        watch.port = split->second;
        // A missing value reads as 0, not as the struct's default of 1, and a negative one is
        // raised to 0, so neither invents a humans condition.
        watch.humans = std::max(0, store.ReadInt(key, kHumans, 0));
        watch.freeSlot = store.ReadInt(key, kFreeSlot, 0) != 0;
        if (watch.humans > 0 || watch.freeSlot) {
            watches.push_back(std::move(watch));
        }
    }
    return watches;
}

void WriteWatch(SettingsStore& store, std::string_view gameName, const WatchedServer& watch) {
    const std::string key = SettingsKey(WatchedKey(gameName), watch.AddressKey());
    // Both values are written even when a condition is off, so replacing a watch leaves no old
    // condition behind.
    store.WriteInt(key, kHumans, std::max(0, watch.humans));
    store.WriteInt(key, kFreeSlot, watch.freeSlot ? 1 : 0);
}

bool RemoveWatch(SettingsStore& store, std::string_view gameName, std::string_view host, int port) {
    const std::string parent = WatchedKey(gameName);
    const std::string address = JoinHostPort(host, static_cast<std::uint16_t>(port));
    for (const std::string& held : store.SubKeys(parent)) {
        if (held == address) {
            store.DeleteKey(SettingsKey(parent, held));
            return true;
        }
    }
    return false;
}

WatchConditions ConditionsHeld(const WatchedServer& watch, const GameServer& server,
                               const GameDefinition& game) {
    WatchConditions held;
    // Bots do not count: 12 players with 4 bots are 8 humans, which meets a watch for 8 but not
    // for 9.
    const int humans = server.GetPlayerCount() - server.bots;
    if (watch.humans > 0 && humans >= watch.humans) {
        held.humans = humans;
    }
    held.freeSlot = watch.freeSlot && HasFreeSlot(server, game);
    return held;
}

} // namespace tarnwick
