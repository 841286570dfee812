// Buddies: how a pattern meets a name, the list in the settings, and when an arrival is told.

#include "core/players/buddy_alerts.h"
#include "core/players/buddy_list.h"
#include "core/servers/quake3_server.h"
#include "core/settings/memory_settings_store.h"

#include <gtest/gtest.h>
#include <memory>

namespace tarnwick {
namespace {

TEST(Buddies, ExactContainsAndWildcardPatterns) {
    const struct {
        std::string pattern;
        BuddyMatch match;
        std::string name; // as stored: colour codes stripped, wire bytes
        bool meets;
    } cases[] = {
        {"zephyr", BuddyMatch::Exact, "Zephyr", true},
        {"zephyr", BuddyMatch::Exact, "[FTW]Zephyr", false},
        {"^1Zephyr", BuddyMatch::Exact, "ZEPHYR", true}, // a typed colour code is stripped
        {"zephyr", BuddyMatch::Contains, "[FTW]Zephyr", true},
        {"zephyr", BuddyMatch::Contains, "Zeph", false},
        {"j\xC3\xB6rg", BuddyMatch::Contains, "J\xD6RG", true}, // Latin-1 bytes on the wire
        {"[ftw]*", BuddyMatch::Wildcard, "[FTW]Zephyr", true},
        {"[ftw]*", BuddyMatch::Wildcard, "x[FTW]Zephyr", false},
        {"*zeph*", BuddyMatch::Wildcard, "[FTW]Zephyr", true},
        {"z?phyr", BuddyMatch::Wildcard, "Zephyr", true},
        {"z?phyr", BuddyMatch::Wildcard, "Zphyr", false},
        {"zo?", BuddyMatch::Wildcard, "Zo\xC3\xAB", true}, // "?" is one character, not a byte
        {"a*b*c", BuddyMatch::Wildcard, "aXbYbZc", true},
        {"a*b*c", BuddyMatch::Wildcard, "aXcYb", false},
        {"*", BuddyMatch::Wildcard, "", true},
        {"*?", BuddyMatch::Wildcard, "", false},
    };
    for (const auto& c : cases) {
        const BuddyMatcher matcher({{c.pattern, c.match}});
        EXPECT_EQ(matcher.Match(c.name).has_value(), c.meets)
            << c.pattern << " " << BuddyMatchName(c.match) << " " << c.name;
    }
    EXPECT_EQ(DefaultBuddyMatch("Zephyr"), BuddyMatch::Contains);
    EXPECT_EQ(DefaultBuddyMatch("Zeph*"), BuddyMatch::Wildcard);
    EXPECT_EQ(BuddyMatchFromName("wildcard"), BuddyMatch::Wildcard);
    EXPECT_EQ(BuddyMatchFromName("Wildcard"), std::nullopt);
}

TEST(Buddies, KeptInTheSettingsInOrder) {
    MemorySettingsStore store;
    std::vector<Buddy> buddies;
    for (int i = 0; i < 12; ++i) {
        buddies.push_back({"buddy" + std::to_string(i), BuddyMatch::Exact});
    }
    buddies.push_back({"*slash\\and/\"quote", BuddyMatch::Wildcard});
    WriteBuddies(store, buddies);
    EXPECT_EQ(ReadBuddies(store), buddies);
    WriteBuddies(store, {{"one", BuddyMatch::Contains}});
    EXPECT_EQ(ReadBuddies(store), (std::vector<Buddy>{{"one", BuddyMatch::Contains}}));
    // A pattern of nothing but colour codes would meet everyone: it is left out.
    store.WriteString("Settings\\Buddies\\1", "Pattern", "^1");
    EXPECT_EQ(ReadBuddies(store).size(), 1u);
}

std::unique_ptr<Quake3Server> ServerWith(int port, const std::vector<std::string>& names) {
    auto server = std::make_unique<Quake3Server>("127.0.0.1", static_cast<std::uint16_t>(port));
    std::string reply =
        "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\Server " + std::to_string(port) + "\n";
    for (const std::string& name : names) {
        reply += "1 40 \"" + name + "\"\n";
    }
    server->FinishQueryWithReply(reply, 30, -1);
    return server;
}

// The "Buddies" column's number: the players who meet any pattern, each once.
TEST(Buddies, CountedOnAServer) {
    const std::vector<Buddy> buddies = {{"zephyr", BuddyMatch::Exact},
                                        {"[ftw]*", BuddyMatch::Wildcard},
                                        {"ann", BuddyMatch::Contains}};
    const struct {
        std::vector<std::string> names; // as sent, colour codes and all
        std::vector<Buddy> buddies;
        int count;
    } cases[] = {
        {{"Zephyr", "Bob", "Joanna"}, buddies, 2},
        {{"^1Zeph^7yr", "[FTW]^3Max"}, buddies, 2}, // through the colour codes
        {{"[FTW]Anna"}, buddies, 1},                // two patterns, one player
        {{"Zephyr", "Zephyr"}, buddies, 2},         // two players of one name
        {{"Zephyr2", "Bob", "x[FTW]"}, buddies, 0}, // near misses
        {{}, buddies, 0},
        {{"Zephyr", "Ann"}, {}, 0}, // no buddy list
    };
    int port = 100;
    for (const auto& c : cases) {
        const auto server = ServerWith(++port, c.names);
        EXPECT_EQ(CountBuddies(*server, BuddyMatcher(c.buddies)), c.count) << port;
    }
}

// One arrival told per arrival: none while the buddy stays, again after a refresh found them
// gone and back, but not within ten minutes of the last; a buddy just added is told at the next
// refresh; servers not refreshed change nothing.
TEST(BuddyAlerts, OneNotificationPerArrival) {
    const std::vector<Buddy> buddies = {{"zephyr", BuddyMatch::Contains}};
    BuddyAlerts alerts;
    const auto refresh = [&](int port, const std::vector<std::string>& names, std::int64_t now,
                             const std::vector<Buddy>& list) {
        const auto server = ServerWith(port, names);
        const GameServer* servers[] = {server.get()};
        std::vector<std::string> told;
        for (const BuddyArrival& arrival : alerts.AfterRefresh(GAME_QUAKE3, servers, list, now)) {
            EXPECT_EQ(arrival.server, "127.0.0.1:" + std::to_string(port));
            EXPECT_EQ(arrival.serverName, "Server " + std::to_string(port));
            told.push_back(arrival.player);
        }
        return told;
    };
    using Told = std::vector<std::string>;
    const std::int64_t t = 1'800'000'000;
    const struct {
        int port;
        std::vector<std::string> names;
        std::int64_t now;
        Told told;
    } steps[] = {
        {1, {"Ann"}, t, {}},
        {1, {"Ann", "^1Zeph^7yr"}, t + 60, {"Zephyr"}},      // arrives
        {1, {"Zephyr", "Ann"}, t + 120, {}},                 // stays
        {2, {"Bob"}, t + 130, {}},                           // another server, no buddy
        {1, {"Zephyr"}, t + 180, {}},                        // still there
        {1, {"Ann"}, t + 240, {}},                           // leaves
        {1, {"Zephyr"}, t + 300, {}},                        // back within ten minutes: quiet
        {1, {}, t + 400, {}},                                // leaves again
        {1, {"[FTW]zephyr"}, t + 60 + 600, {"[FTW]zephyr"}}, // back after ten minutes
        {2, {"Zephyr", "Zephyr2"}, t + 700, {"Zephyr"}},     // one word per buddy and server
    };
    for (const auto& step : steps) {
        EXPECT_EQ(refresh(step.port, step.names, step.now, buddies), step.told) << step.now;
    }
    EXPECT_EQ(alerts.ServersWithBuddies(GAME_QUAKE3),
              (std::vector<std::string>{"127.0.0.1:1", "127.0.0.1:2"}));
    EXPECT_TRUE(alerts.ServersWithBuddies(GAME_ET).empty());

    // A buddy just added has not been seen: the next refresh tells of them.
    std::vector<Buddy> more = buddies;
    more.push_back({"ann", BuddyMatch::Exact});
    EXPECT_EQ(refresh(1, {"Ann", "[FTW]zephyr"}, t + 800, more), Told{"Ann"});
    // A buddy taken off the list is forgotten, and told of afresh when added back.
    EXPECT_EQ(refresh(1, {"Ann", "[FTW]zephyr"}, t + 810, {more[1]}), Told{});
    EXPECT_EQ(refresh(1, {"Ann", "[FTW]zephyr"}, t + 2000, more), Told{"[FTW]zephyr"});
}

TEST(BuddyAlerts, WhatWasToldIsKeptInTheSettings) {
    MemorySettingsStore store;
    const std::vector<Buddy> buddies = {{"zeph*", BuddyMatch::Wildcard}};
    const auto server = ServerWith(7, {"Zephyr"});
    const GameServer* servers[] = {server.get()};
    BuddyAlerts first;
    EXPECT_EQ(first.AfterRefresh(GAME_ET, servers, buddies, 1000).size(), 1u);
    WriteBuddySightings(store, first.Sightings());
    EXPECT_EQ(ReadBuddySightings(store), first.Sightings());
    EXPECT_EQ(ServersWhereBuddiesWereSeen(store, GAME_ET), std::vector<std::string>{"127.0.0.1:7"});
    EXPECT_TRUE(ServersWhereBuddiesWereSeen(store, GAME_QUAKE3).empty());
    // Another program reading them tells nothing more while the buddy stays.
    BuddyAlerts second(ReadBuddySightings(store));
    EXPECT_TRUE(second.AfterRefresh(GAME_ET, servers, buddies, 1100).empty());
    // Entries that are not this program's are skipped.
    store.WriteString("Settings\\BuddySightings\\9", "Told", "soon");
    EXPECT_EQ(ReadBuddySightings(store).size(), 1u);
}

} // namespace
} // namespace tarnwick
