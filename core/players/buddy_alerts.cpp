/*
 * Turns the player lists of refreshed servers into buddy arrivals worth telling, and keeps the
 * memory this needs in the settings. A refresh passes through NoteBuddyArrivals, which loads the
 * stored sightings, lets AfterRefresh compare them with the players found, and writes the changed
 * sightings back. Each sighting is identified by game, server address and buddy together, so the
 * same buddy on two servers is followed separately. ServersWhereBuddiesWereSeen reads the same
 * stored state without changing it.
 */
#include "core/players/buddy_alerts.h"

#include "core/servers/game_server.h"
#include "core/settings/settings_layout.h"
#include "core/settings/settings_store.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tarnwick {

namespace {

constexpr std::string_view kSightingsKey = "Settings\\BuddySightings";

} // namespace

BuddyAlerts::BuddyAlerts(std::vector<BuddySighting> sightings) : sightings_(std::move(sightings)) {}

// Works in three steps: drop sightings of unlisted buddies, update one sighting per refreshed
// server and buddy, then drop those that no longer matter. Sightings on servers outside this
// refresh keep their present flag, since nothing new is known about them.
std::vector<BuddyArrival> BuddyAlerts::AfterRefresh(GameId game,
                                                    std::span<const GameServer* const> refreshed,
                                                    const std::vector<Buddy>& buddies,
                                                    std::int64_t now) {
    // Buddies taken off the list are forgotten.
    std::erase_if(sightings_, [&buddies](const BuddySighting& sighting) {
        return std::find(buddies.begin(), buddies.end(), sighting.buddy) == buddies.end();
    });
    const BuddyMatcher matcher(buddies);
    std::vector<BuddyArrival> arrivals;
    for (const GameServer* server : refreshed) {
        const std::string address = server->GetAddressKey();
        // Each buddy once per server: the first player who meets the pattern.
        std::vector<std::optional<std::string>> found(buddies.size());
        for (const InfoMap& player : server->players) {
            std::string name = player.Get("name", "");
            for (const std::size_t i : matcher.MatchAll(name)) {
                if (!found[i]) {
                    found[i] = name;
                }
            }
        }
        for (std::size_t i = 0; i < buddies.size(); ++i) {
            auto sighting =
                std::find_if(sightings_.begin(), sightings_.end(), [&](const BuddySighting& s) {
                    return s.game == game && s.server == address && s.buddy == buddies[i];
                });
            if (!found[i]) {
                // Only the flag is cleared; the entry and its toldAt stay, so that a quick return
                // can still be recognised.
                if (sighting != sightings_.end()) {
                    sighting->present = false;
                }
                continue;
            }
            if (sighting == sightings_.end()) {
                sightings_.push_back({game, address, buddies[i], false, 0});
                // push_back may move the vector's storage, so the iterator is taken again from the
                // new end.
                sighting = sightings_.end() - 1;
            }
            if (sighting->present) {
                continue; // still there
            }
            // Set before the time check, so a quiet return also counts as present and is not told
            // later while the buddy stays.
            sighting->present = true;
            // Told at 1000, gone at 1100 and back at 1300: 300 is below 600, so nothing is told. A
            // return at 1600 is told again.
            if (sighting->toldAt != 0 && now - sighting->toldAt < kFlapSeconds) {
                continue; // back too soon after the last word
            }
            sighting->toldAt = now;
            arrivals.push_back({buddies[i], *found[i], game, address, server->GetName()});
        }
    }
    // Once the limit has passed, an absent buddy's entry has the same effect as none: the next
    // arrival is told either way.
    std::erase_if(sightings_, [now](const BuddySighting& sighting) {
        return !sighting.present && now - sighting.toldAt >= kFlapSeconds;
    });
    return arrivals;
}

std::vector<std::string> BuddyAlerts::ServersWithBuddies(GameId game) const {
    std::vector<std::string> servers;
    for (const BuddySighting& sighting : sightings_) {
        // Two buddies on one server give its address once.
        if (sighting.game == game && sighting.present &&
            std::find(servers.begin(), servers.end(), sighting.server) == servers.end()) {
            servers.push_back(sighting.server);
        }
    }
    return servers;
}

std::vector<BuddySighting> ReadBuddySightings(const SettingsStore& store) {
    std::vector<BuddySighting> sightings;
    for (const std::string& number : store.SubKeys(kSightingsKey)) {
        const std::string key = SettingsKey(kSightingsKey, number);
        BuddySighting sighting;
        // The default of -1 fails the range check below, which must come before the cast to
        // GameId.
        const int game = store.ReadInt(key, "Game", -1);
        sighting.server = store.ReadString(key, "Server", "");
        sighting.buddy.pattern = store.ReadString(key, "Pattern", "");
        const std::optional<BuddyMatch> match =
            BuddyMatchFromName(store.ReadString(key, "Match", ""));
        const std::string told = store.ReadString(key, "Told", "0");
        // The whole text must be a number: "12x" stops before its end, and empty or overflowing
        // text sets an error.
        const auto [end, error] =
            std::from_chars(told.data(), told.data() + told.size(), sighting.toldAt);
        if (game < 0 || game >= static_cast<int>(kGames.size()) || sighting.server.empty() ||
            !match || error != std::errc() || end != told.data() + told.size()) {
            continue; // not one this program wrote
        }
        sighting.game = static_cast<GameId>(game);
        sighting.buddy.match = *match;
        sighting.present = store.ReadInt(key, "Present", 0) != 0;
        sightings.push_back(std::move(sighting));
    }
    return sightings;
}

void WriteBuddySightings(SettingsStore& store, const std::vector<BuddySighting>& sightings) {
    // Entries are numbered from 0 again, so without this a list shrinking from five to three would
    // leave the old 3 and 4 behind.
    store.DeleteKey(kSightingsKey);
    for (std::size_t i = 0; i < sightings.size(); ++i) {
        const BuddySighting& sighting = sightings[i];
        const std::string key = SettingsKey(kSightingsKey, std::to_string(i));
        store.WriteInt(key, "Game", sighting.game);
        store.WriteString(key, "Server", sighting.server);
        store.WriteString(key, "Pattern", sighting.buddy.pattern);
        store.WriteString(key, "Match", std::string(BuddyMatchName(sighting.buddy.match)));
        store.WriteInt(key, "Present", sighting.present ? 1 : 0);
        store.WriteString(key, "Told", std::to_string(sighting.toldAt));
    }
}

std::vector<std::string> ServersWhereBuddiesWereSeen(const SettingsStore& store, GameId game) {
    return BuddyAlerts(ReadBuddySightings(store)).ServersWithBuddies(game);
}

std::vector<BuddyArrival> NoteBuddyArrivals(SettingsStore& store, GameId game,
                                            std::span<const GameServer* const> refreshed,
                                            std::int64_t now) {
    const std::vector<Buddy> buddies = ReadBuddies(store);
    // Leaves before the sightings are read or written, so the stored ones stay as they were.
    if (!ReadFlag(store, kBuddyAlerts) || buddies.empty()) {
        return {};
    }
    BuddyAlerts alerts(ReadBuddySightings(store));
    std::vector<BuddyArrival> arrivals = alerts.AfterRefresh(game, refreshed, buddies, now);
    // Written even without arrivals, because a departure changes the present flags too.
    WriteBuddySightings(store, alerts.Sightings());
    return arrivals;
}

} // namespace tarnwick
