// tarnwick-cli watch: watches kept in the settings per game, listed, and asked once against the
// lab's servers, whose players change.

#include "app/cli/usage_error.h"
#include "app/cli/watch_command.h"
#include "core/country/country_lookup.h"
#include "core/watch/watch_list.h"
#include "lab/server_farm.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/empty_lab_server.h"
#include "tests/support/list_file_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tarnwick::cli {
namespace {

class CliWatch : public testing::Test {
protected:
    // Replaces out_ and err_ on each run that returns, so a test must check them before its next
    // Run. A UsageError passes straight through and leaves the texts of the run before.
    int Run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunWatch(args, settings_, countries_, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    test::TempFolder folder_;
    test::CollectedMessages messages_;
    // Declared after folder_ and messages_ because its initialiser uses both. Members are
    // destroyed in reverse order, so the store also goes before the folder and the message list it
    // points to.
    QtSettingsStore settings_{(folder_ / "settings.ini").string(), &messages_};
    CountryLookup countries_;
    std::string out_;
    std::string err_;
};

TEST_F(CliWatch, AddRemoveAndListKeepWatchesPerGame) {
    EXPECT_EQ(Run({"--game", "quake3", "add", "10.0.0.1:27960"}), 0);
    EXPECT_EQ(Run({"--game", "quake3", "add", "10.0.0.2:27961", "--free-slot"}), 0);
    EXPECT_EQ(Run({"--game", "quake3", "add", "10.0.0.3:27962", "--humans", "4", "--free-slot"}),
              0);
    EXPECT_EQ(Run({"--game", "et", "add", "10.0.0.9:27960", "--humans", "2"}), 0);
    // Added again: the new conditions replace the old.
    EXPECT_EQ(Run({"--game", "quake3", "add", "10.0.0.1:27960", "--humans", "3"}), 0);

    ASSERT_EQ(Run({"--game", "quake3", "list"}), 0);
    EXPECT_EQ(out_, "Server          Waiting for\n"
                    "10.0.0.1:27960  at least 3 players\n"
                    "10.0.0.2:27961  a free slot\n"
                    "10.0.0.3:27962  at least 4 players, a free slot\n");
    ASSERT_EQ(Run({"--game", "et", "list", "--json"}), 0);
    // Both sides are parsed, so spacing and key order do not matter. The condition that was not
    // asked for is still written, as false.
    EXPECT_EQ(nlohmann::json::parse(out_),
              nlohmann::json::parse(R"([{"server": "10.0.0.9:27960", "humans": 2,
                                         "free_slot": false}])"));

    EXPECT_EQ(Run({"--game", "quake3", "remove", "10.0.0.2:27961"}), 0);
    // The second removal finds nothing, which is a failure with status 1 and a line on standard
    // error, not a usage error.
    EXPECT_EQ(Run({"--game", "quake3", "remove", "10.0.0.2:27961"}), 1);
    EXPECT_EQ(err_, "tarnwick-cli: 10.0.0.2:27961 is not watched\n");
    EXPECT_EQ(ReadWatches(settings_, "Quake 3").size(), 2u);

    // What the settings hold outlives the store; a key that names no server is passed over.
    settings_.WriteInt("Settings\\Games\\Quake 3\\Watched\\not an address", "Humans", 1);
    // The second store below reads the same file, so pending writes have to reach it first.
    settings_.Sync();
    const QtSettingsStore again((folder_ / "settings.ini").string(), &messages_);
    const std::vector<WatchedServer> watches = ReadWatches(again, "Quake 3");
    // Three were added and one removed. The odd key would make a third if it were not passed over,
    // and the check on messages_ below shows that this happens without a message.
    ASSERT_EQ(watches.size(), 2u);
    EXPECT_EQ(watches[1].AddressKey(), "10.0.0.3:27962");
    EXPECT_EQ(watches[1].humans, 4);
    EXPECT_TRUE(watches[1].freeSlot);
    EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(CliWatch, RunOnceSaysWhatHoldsNow) {
    lab::ServerFarm farm;
    // The first argument is the number of slots: 8 here and 4 for the next server, which four
    // players therefore fill.
    const std::size_t busy = farm.Add(test::EmptyLabServer(8, "Busy", "q3dm17"));
    const std::size_t full = farm.Add(test::EmptyLabServer(4, "Full", "q3dm17"));
    farm.Start();
    farm.SetHumans(busy, 5);
    farm.SetHumans(full, 4);
    ASSERT_EQ(Run({"--game", "quake3", "add", farm.AddressOf(busy), "--humans", "3"}), 0);
    ASSERT_EQ(Run({"--game", "quake3", "add", farm.AddressOf(full), "--free-slot"}), 0);

    EXPECT_EQ(Run({"--game", "quake3", "run", "--once"}), 0);
    // Five players meet the condition of at least 3, while the other server has 4 of 4 slots
    // taken. One line is printed, and one condition that holds is enough for status 0.
    EXPECT_EQ(out_, farm.AddressOf(busy) + ": 5 players on Busy (q3dm17)\n");

    farm.SetHumans(full, 3);
    EXPECT_EQ(Run({"--game", "quake3", "run", "--once", "--json"}), 0);
    // With --json the run prints one object on each line instead of an array, so the lines are
    // parsed one by one.
    std::istringstream lines(out_);
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(events.size(), 2u) << out_;
    // In the settings' order of the servers.
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a["event"] > b["event"]; });
    // The sort is descending by event name, so "humans" comes before "free-slot" whichever server
    // was printed first.
    EXPECT_EQ(events[0]["event"], "humans");
    EXPECT_EQ(events[0]["humans"], 5);
    EXPECT_EQ(events[1]["event"], "free-slot");
    EXPECT_EQ(events[1]["server"], farm.AddressOf(full));
    EXPECT_EQ(events[1]["name"], "Full");
    EXPECT_EQ(events[1]["humans"], 3);
    EXPECT_EQ(events[1]["max"], 4);

    // Two players fall short of 3 and the other server is full again. Nothing holds, so nothing is
    // printed and the status is 1.
    farm.SetHumans(busy, 2);
    farm.SetHumans(full, 4);
    EXPECT_EQ(Run({"--game", "quake3", "run", "--once"}), 1);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(farm.RequestCount(busy), 3) << "once each run";
}

// Rounds two seconds apart: a line when a condition becomes true, none while it stays true, and
// another when it becomes true again; Ctrl-C ends it with 130.
TEST_F(CliWatch, RunPrintsEachRiseUntilCtrlC) {
    lab::ServerFarm farm;
    const std::size_t server = farm.Add(test::EmptyLabServer(8, "Rising"));
    farm.Start();
    // Starts below the condition, so that the first line comes from a rise seen while the command
    // runs.
    farm.SetHumans(server, 0);
    ASSERT_EQ(Run({"--game", "quake3", "add", farm.AddressOf(server), "--humans", "2"}), 0);
    std::thread players([&] {
        const auto start = std::chrono::steady_clock::now();
        // Sleeps to fixed points counted from one start, so that small delays do not add up and
        // push the changes towards a round.
        const auto at = [&](int seconds) {
            std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
        };
        // The changes fall on odd seconds, between the rounds on even ones. The round at 2 s sees
        // 3 players and prints, the one at 4 s stays quiet, those at 6 and 8 s see none, and the
        // one at 10 s sees 4 and prints again.
        at(1);
        farm.SetHumans(server, 3);
        at(5);
        farm.SetHumans(server, 0);
        at(9);
        farm.SetHumans(server, 4);
        // The signal goes to the whole test process, which SIGINT ends by default. The command
        // must still be running and handling it at this point.
        at(12);
        ::kill(::getpid(), SIGINT);
    });
    const int status = Run({"--game", "quake3", "run", "--interval", "2", "--json"});
    // The thread uses farm and server by reference, and destroying it unjoined would end the
    // program.
    players.join();
    // 130 is the shell's convention for a command ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(status, 130);
    std::istringstream lines(out_);
    std::vector<int> humans;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json event = nlohmann::json::parse(line);
        EXPECT_EQ(event["event"], "humans");
        humans.push_back(event["humans"].get<int>());
    }
    EXPECT_EQ(humans, (std::vector<int>{3, 4})) << out_;
    // A round every two seconds: at 0, 2, ... 12 s at most.
    EXPECT_LE(farm.RequestCount(server), 7);
}

TEST_F(CliWatch, UsageErrors) {
    // Options belong to their own action: --free-slot is refused for remove, and --once and
    // --interval for list. An interval of 1 is refused while the test above runs with 2, and
    // --once excludes --interval since a single round has nothing to wait for.
    const std::vector<std::string> cases[] = {
        {"add", "10.0.0.1:1"},
        {"--game", "quake3"},
        {"--game", "quake3", "watch"},
        {"--game", "quake3", "add"},
        {"--game", "quake3", "add", "10.0.0.1"},
        {"--game", "quake3", "add", "10.0.0.1:1", "--humans", "0"},
        {"--game", "quake3", "add", "10.0.0.1:1", "--humans", "x"},
        {"--game", "quake3", "list", "10.0.0.1:1"},
        {"--game", "quake3", "remove", "10.0.0.1:1", "--free-slot"},
        {"--game", "quake3", "list", "--once"},
        {"--game", "quake3", "list", "--interval", "5"},
        {"--game", "quake3", "run", "--interval", "1"},
        {"--game", "quake3", "run", "--interval", "x"},
        {"--game", "quake3", "run", "--once", "--interval", "5"},
    };
    for (const auto& args : cases) {
        EXPECT_THROW(Run(args), UsageError) << testing::PrintToString(args);
    }
}

} // namespace
} // namespace tarnwick::cli
