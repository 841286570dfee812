// When a watched server is worth telling of: rises, conditions that stay, flapping, silence.

#include "core/watch/watch_alerts.h"

#include <gtest/gtest.h>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// One answer of a server (or its silence) and what should be told of it.
struct Step {
    // Counted from the start of the case, not from the step before.
    std::chrono::seconds at;
    std::optional<int> humans; // the humans condition holds with this many; nullopt: it does not
    bool freeSlot = false;
    // False stands for silence: the loop passes over the step and WatchAlerts is not called.
    bool answered = true;
    // The two expected results default to false, so a case spells out just the steps at which
    // something is told.
    bool toldHumans = false;
    bool toldFreeSlot = false;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// The quiet time runs from the last rise that was told, not from one kept quiet. In the ten-minute
// case, 599s comes too soon after 0s; 606s is told although 599s was a rise as well; 1205s is 599
// seconds after 606s and stays quiet, and 1207s is told.
TEST(WatchAlerts, TellsEachRiseOnceAndFlapsAtMostOnceInTenMinutes) {
    const Case cases[] = {
        {"a rise is told, the condition staying true is not",
         {{0s, std::nullopt}, {60s, 3, false, true, true}, {120s, 4}, {180s, 5}}},
        {"the first answer that holds is a rise", {{0s, 2, false, true, true}, {60s, 2}}},
        {"3, 0, 3 within ten minutes tells once",
         {{0s, 3, false, true, true},
          {60s, std::nullopt},
          {120s, 3},
          {180s, std::nullopt},
          {240s, 3}}},
        {"a rise ten minutes after the last told is told again",
         {{0s, 3, false, true, true},
          {60s, std::nullopt},
          {599s, 3},
          {605s, std::nullopt},
          {606s, 3, false, true, true},
          {700s, std::nullopt},
          {1205s, 3},
          {1206s, std::nullopt},
          {1207s, 3, false, true, true}}},
        {"a rise kept quiet is not told later while it stays",
         {{0s, 3, false, true, true}, {60s, std::nullopt}, {120s, 3}, {900s, 3}}},
        {"silence keeps what held: coming back is no rise",
         {{0s, 3, false, true, true},
          {60s, std::nullopt, false, false},
          {700s, 3},
          {760s, std::nullopt},
          {1400s, 3, false, true, true}}},
        {"both conditions rising together are told together",
         {{0s, std::nullopt}, {60s, 1, true, true, true, true}, {120s, 1, true}}},
        {"each condition rises on its own",
         {{0s, 1, false, true, true}, {700s, 1, true, true, false, true}, {760s, 1, true}}},
    };
    // An offset from the clock's epoch, so no step falls on a default time point.
    const auto start = WatchAlerts::Clock::time_point{} + 1000h;
    for (const Case& test : cases) {
        // New for each case, because it carries what held and when it last told from one answer to
        // the next.
        WatchAlerts alerts;
        for (const Step& step : test.steps) {
            // What held at the last answer stays in force: after the silence at 60s, the 3 at 700s
            // is no rise, though the quiet time is over by then.
            if (!step.answered) {
                continue;
            }
            WatchConditions held;
            held.humans = step.humans;
            held.freeSlot = step.freeSlot;
            const WatchRise rise = alerts.Answered("q3 127.0.0.1:27960", held, start + step.at);
            EXPECT_EQ(rise.humans, step.toldHumans) << test.name << " at " << step.at.count();
            EXPECT_EQ(rise.freeSlot, step.toldFreeSlot) << test.name << " at " << step.at.count();
        }
    }
}

// The quiet time is per server; forgetting a server starts it afresh; no quiet time tells every
// rise (the terminal's watch run prints each).
TEST(WatchAlerts, QuietTimeIsPerServer) {
    const auto start = WatchAlerts::Clock::time_point{} + 1000h;
    WatchConditions three;
    three.humans = 3;
    const WatchConditions none;

    WatchAlerts alerts;
    EXPECT_TRUE(alerts.Answered("a", three, start).Any());
    EXPECT_TRUE(alerts.Answered("b", three, start + 1s).Any()) << "another server";
    EXPECT_FALSE(alerts.Answered("a", none, start + 2s).Any());
    // This is a rise, since the answer before did not hold, but it comes three seconds after the
    // last one told.
    EXPECT_FALSE(alerts.Answered("a", three, start + 3s).Any());
    // Both memories must go: the condition held a second ago, so the next answer would otherwise
    // be no rise, and the quiet time is still running.
    alerts.Forget("a");
    EXPECT_TRUE(alerts.Answered("a", three, start + 4s).Any()) << "a new watch";

    // Without a quiet time it is still rises that are told, not answers: 2s merely stays, 4s ends
    // it and 6s rises again.
    WatchAlerts every(0s);
    EXPECT_TRUE(every.Answered("a", three, start).humans);
    EXPECT_FALSE(every.Answered("a", three, start + 2s).humans);
    EXPECT_FALSE(every.Answered("a", none, start + 4s).humans);
    EXPECT_TRUE(every.Answered("a", three, start + 6s).humans);
}

} // namespace
} // namespace tarnwick
