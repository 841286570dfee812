// Waiting for a free slot: when queries go, what ends the wait, and the status text.

#include "core/games/game_definition.h"
#include "core/servers/quake3_server.h"
#include "core/watch/slot_wait.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using State = SlotWait::State;

TEST(SlotWait, QueriesOneAtATimeEveryTwoSeconds) {
    const auto start = SlotWait::Clock::time_point{} + 1000s;
    SlotWait wait(start);
    EXPECT_TRUE(wait.QueryDue(start));
    wait.QuerySent(start);
    EXPECT_FALSE(wait.QueryDue(start + 5s)) << "one query out at a time";
    EXPECT_EQ(wait.QueryEnded(start + 100ms, false), State::Waiting);
    EXPECT_FALSE(wait.QueryDue(start + 1999ms));
    EXPECT_TRUE(wait.QueryDue(start + 2s));
    // A slow answer: the next goes two seconds after this one was sent, not after the answer.
    wait.QuerySent(start + 2500ms);
    EXPECT_EQ(wait.QueryEnded(start + 4400ms, false), State::Waiting);
    EXPECT_EQ(wait.NextQuery(), start + 4500ms);
    wait.QuerySent(start + 4500ms);
    EXPECT_EQ(wait.QueryEnded(start + 4600ms, true), State::SlotOpen);
    EXPECT_FALSE(wait.QueryDue(start + 100s)) << "the wait is over";
}

// Silence ends the wait 30 s after the last answer (or the start); an answer starts it anew.
TEST(SlotWait, ThirtySecondsOfSilenceEndIt) {
    const auto start = SlotWait::Clock::time_point{} + 1000s;
    SlotWait wait(start);
    wait.QuerySent(start);
    EXPECT_EQ(wait.QueryEnded(start + 3s, std::nullopt), State::Waiting);
    wait.QuerySent(start + 20s);
    EXPECT_EQ(wait.QueryEnded(start + 21s, false), State::Waiting);
    wait.QuerySent(start + 48s);
    EXPECT_EQ(wait.QueryEnded(start + 50s, std::nullopt), State::Waiting);
    wait.QuerySent(start + 50s);
    EXPECT_EQ(wait.QueryEnded(start + 51s, std::nullopt), State::Silent);
    EXPECT_FALSE(wait.QueryDue(start + 60s));

    SlotWait cancelled(start);
    cancelled.Cancel();
    EXPECT_EQ(cancelled.GetState(), State::Cancelled);
    EXPECT_FALSE(cancelled.QueryDue(start));
    cancelled.QuerySent(start);
    EXPECT_EQ(cancelled.QueryEnded(start, true), State::Cancelled) << "too late to open";
}

TEST(SlotWait, StatusShowsTheTimeWaited) {
    const std::vector<std::pair<SlotWait::Clock::duration, std::string>> cases = {
        {0s, "0:00"}, {83s, "1:23"}, {3605s, "1:00:05"}, {-5s, "0:00"}};
    for (const auto& [elapsed, clock] : cases) {
        EXPECT_EQ(SlotWaitStatus("[FTW] Fragfest", elapsed),
                  "Waiting for a slot on [FTW] Fragfest - " + clock);
    }
}

// Humans and bots together fill the slots; a maximum never said leaves room.
TEST(SlotWait, AFreeSlotCountsBotsToo) {
    const GameDefinition game(GAME_QUAKE3, nullptr, "");
    struct Case {
        const char* maximum;
        int humans;
        int bots;
        bool free;
    };
    const std::vector<Case> cases = {
        {"8", 7, 1, false}, {"8", 6, 1, true}, {"8", 8, 0, false},
        {"0", 30, 0, true}, {"", 3, 0, true},  {"2", 0, 2, false},
    };
    for (const Case& c : cases) {
        Quake3Server server("127.0.0.1", 27960);
        if (*c.maximum != '\0') {
            server.info.SetAt("sv_maxclients", c.maximum);
        }
        server.players.resize(static_cast<std::size_t>(c.humans + c.bots));
        server.bots = c.bots;
        EXPECT_EQ(HasFreeSlot(server, game), c.free)
            << c.maximum << " " << c.humans << "+" << c.bots;
    }
}

} // namespace
} // namespace tarnwick
