#pragma once

#include "core/base/game_id.h"
#include "core/players/buddy_list.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

class GameServer;
class SettingsStore;

// What the alerts remember of one buddy on one server: whether the last refresh of that server
// found them there, and when an arrival there was last told (seconds since the epoch; 0 never).
struct BuddySighting {
    GameId game = GAME_QUAKE3;
    std::string server; // "host:port"
    Buddy buddy;
    bool present = false;
    std::int64_t toldAt = 0;

    bool operator==(const BuddySighting&) const = default;
};

// A buddy a refresh found on a server, to be told of.
struct BuddyArrival {
    Buddy buddy;
    std::string player; // the name as stored (wire bytes, colour codes stripped)
    GameId game = GAME_QUAKE3;
    std::string server;     // "host:port"
    std::string serverName; // wire bytes

    bool operator==(const BuddyArrival&) const = default;
};

// When a buddy's arrival on a server is told: the first refresh that finds them there, and
// again only after a refresh found them gone from it; never twice for the same buddy and
// server within kFlapSeconds (one who leaves and comes back meanwhile stays quiet). Every
// refreshed server counts, whatever the filter shows. The clock is the caller's.
class BuddyAlerts {
public:
    static constexpr std::int64_t kFlapSeconds = 10 * 60;

    explicit BuddyAlerts(std::vector<BuddySighting> sightings = {});

    // After a refresh of these servers of the game (their records as the refresh left them):
    // the arrivals to tell of, in server order. Forgets the sightings of buddies no longer
    // listed and those gone long enough for the flap limit not to matter.
    std::vector<BuddyArrival> AfterRefresh(GameId game,
                                           std::span<const GameServer* const> refreshed,
                                           const std::vector<Buddy>& buddies, std::int64_t now);

    const std::vector<BuddySighting>& Sightings() const { return sightings_; }
    // The servers of the game where a buddy was last seen, for a background refresh to ask.
    std::vector<std::string> ServersWithBuddies(GameId game) const;

private:
    std::vector<BuddySighting> sightings_;
};

// Kept under "Settings\BuddySightings\0", "\1", ..., so that the window and the terminal tell
// of the same arrivals once.
std::vector<BuddySighting> ReadBuddySightings(const SettingsStore& store);
void WriteBuddySightings(SettingsStore& store, const std::vector<BuddySighting>& sightings);

// After a refresh of these servers of the game: the stored buddies' arrivals to tell of, with
// what was told kept in the settings. None, and nothing kept, while "BuddyAlerts" is 0 or the
// buddy list is empty.
// The game's servers where the last refresh saw a buddy ("host:port"), for a background watch
// to ask again between refreshes; hand what it asked to NoteBuddyArrivals.
std::vector<std::string> ServersWhereBuddiesWereSeen(const SettingsStore& store, GameId game);

std::vector<BuddyArrival> NoteBuddyArrivals(SettingsStore& store, GameId game,
                                            std::span<const GameServer* const> refreshed,
                                            std::int64_t now);

} // namespace tarnwick
