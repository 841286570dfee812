// tarnwick-cli history: the recently played servers of one game, newest first, as a table or
// as JSON, their server texts made safe for a terminal.

#include "app/cli/history_command.h"
#include "app/cli/ping_history_command.h"
#include "app/cli/usage_error.h"
#include "core/history/history_file.h"
#include "core/history/ping_history_file.h"
#include "tests/support/list_file_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarnwick::cli {
namespace {

using test::CollectedMessages;
using test::TempFolder;
using test::WriteFile;

// Each test of this fixture starts from a fresh folder holding two Quake 3 servers and one of
// another game. The rows checked in the tests follow from these names and ages, so change them
// together.
class CliHistory : public testing::Test {
protected:
    void SetUp() override {
        const std::int64_t now = PlayTimeNow();
        PlayHistory history;
        // The name carries an ESC and a BEL, which must not come out in the table. The age of 3 *
        // 86400 = 259200 seconds is three days, hence the "3 days ago" expected of this row.
        history.Add(Record(GAME_QUAKE3, "10.0.0.1", "Old \x1B]0;owned\x07 one", now - 3 * 86400));
        history.Add(Record(GAME_ET, "10.0.0.2", "Other game", now - 60));
        // The byte E9 is an accented e in Latin-1 and not valid UTF-8 here; the table has to show
        // it as the two bytes C3 A9.
        history.Add(Record(GAME_QUAKE3, "10.0.0.3", "New \xE9t\xE9", now));
        ASSERT_TRUE(SaveHistory(folder_.path(), history));
    }

    static PlayRecord Record(GameId game, std::string host, std::string name, std::int64_t time) {
        PlayRecord record;
        record.game = game;
        record.host = std::move(host);
        record.port = 27960;
        record.name = std::move(name);
        record.map = "q3dm17";
        record.time = time;
        return record;
    }

    // Adds the fixture's folder behind the test's own arguments and replaces out with what this
    // run printed, so one string serves several runs. If RunHistory throws, out keeps its old
    // value.
    int Run(std::vector<std::string> args, std::string& out) {
        args.insert(args.end(), {"--data-dir", folder_.path().string()});
        std::ostringstream printed;
        const int status = RunHistory(args, messages_, printed);
        out = printed.str();
        return status;
    }

    TempFolder folder_;
    CollectedMessages messages_;
};

TEST_F(CliHistory, TableListsTheGamesServersNewestFirst) {
    std::string out;
    ASSERT_EQ(Run({"--game", "quake3"}, out), 0);
    std::istringstream lines(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    // One heading and two servers: the record of the other game is filtered out. A wrong count
    // stops the test, since the rows are indexed next.
    ASSERT_EQ(rows.size(), 3u) << out;
    EXPECT_TRUE(rows[0].starts_with("Last played  Address"));
    EXPECT_TRUE(rows[1].starts_with("today ")) << rows[1];
    EXPECT_NE(rows[1].find("  10.0.0.3:27960  New \xC3\xA9t\xC3\xA9 "), std::string::npos)
        << rows[1];
    EXPECT_TRUE(rows[1].ends_with("  q3dm17")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("3 days ago ")) << rows[2];
    EXPECT_EQ(out.find('\x1B'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(CliHistory, JsonGivesTimesAndTexts) {
    std::string out;
    ASSERT_EQ(Run({"--game", "et", "--json"}, out), 0);
    const nlohmann::json list = nlohmann::json::parse(out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["game"], "et");
    EXPECT_EQ(list[0]["server"], "10.0.0.2:27960");
    EXPECT_EQ(list[0]["name"], "Other game");
    EXPECT_EQ(list[0]["map"], "q3dm17");
    // The value depends on the clock, so only its length is checked: a form such as
    // 2026-12-15T23:00:00Z has 20 characters.
    EXPECT_EQ(list[0]["time"].get<std::string>().size(), 20u);
    EXPECT_TRUE(list[0]["last_played"].get<std::string>().starts_with("today"));

    // A game without records is no failure: JSON still gives a valid empty array, while the table
    // prints nothing, not even its heading.
    ASSERT_EQ(Run({"--game", "warsow", "--json"}, out), 0);
    EXPECT_EQ(out, "[]\n");
    ASSERT_EQ(Run({"--game", "warsow"}, out), 0);
    EXPECT_EQ(out, "");
}

// A spoilt record is said to be so, kept aside, and the command fails.
TEST_F(CliHistory, SpoiltRecordFails) {
    // Replaces the good record saved in SetUp, so the failure comes from the file's content and
    // not from a missing file.
    WriteFile(folder_ / "History.json", "not json");
    std::string out;
    EXPECT_EQ(Run({"--game", "quake3"}, out), 1);
    EXPECT_EQ(out, "");
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_NE(messages_.texts[0].find("History.json.unreadable"), std::string::npos);
}

TEST_F(CliHistory, UsageErrors) {
    // In order: no game, a stray address, an unknown option.
    const std::vector<std::string> cases[] = {
        {}, {"--game", "quake3", "10.0.0.1:1"}, {"--game", "quake3", "--all"}};
    for (const auto& args : cases) {
        std::string out;
        EXPECT_THROW(Run(args, out), UsageError) << testing::PrintToString(args);
    }
}

// ping-history: one server's points oldest first, silent ones without a ping, the map made safe
// for a terminal; an IPv6 address in either form; nothing known is a failure.
TEST(CliPingHistory, PrintsTheServersPointsOldestFirst) {
    const TempFolder folder;
    PingHistory history;
    // The later point is added first, so adding order and printed order differ. Its ping of 9999
    // with 100 % loss has to appear as "-" in the table and as null in JSON.
    history.Add("[2001:db8::7]:27960", {1'797'375'660, 9999, 100, 0, 0, ""});
    // The literal is split after \x07 because the d of dm17 is a hex digit and would otherwise be
    // taken into the escape.
    history.Add("[2001:db8::7]:27960", {1'797'375'600, 24, 20, 7, 3,
                                        "q3\x1B]0;owned\x07"
                                        "dm17"});
    history.Add("192.0.2.1:27960", {1'797'375'600, 50, 0, 1, 0, "other"});
    ASSERT_TRUE(SavePingHistory(PingHistoryPath(folder.path(), "Q3Servers.xml"), history));
    CollectedMessages messages;
    const auto run = [&](std::vector<std::string> args, std::string& out, std::string& err) {
        args.insert(args.end(), {"--game", "quake3", "--data-dir", folder.path().string()});
        std::ostringstream printed;
        std::ostringstream warned;
        const int status = RunPingHistory(args, messages, printed, warned);
        out = printed.str();
        err = warned.str();
        return status;
    };
    std::string out;
    std::string err;
    ASSERT_EQ(run({"[2001:db8:0::7]:27960"}, out, err), 0) << err;
    EXPECT_EQ(out, "Time                  Ping   Loss   Humans  Bots  Map\n"
                   "2026-12-15T23:00:00Z  24 ms  20 %   7       3     q3?]0;owned?dm17\n"
                   "2026-12-15T23:01:00Z  -      100 %  0       0     \n");
    ASSERT_EQ(run({"--json", "[2001:db8::7]:27960"}, out, err), 0);
    const nlohmann::json points = nlohmann::json::parse(out);
    ASSERT_EQ(points.size(), 2u);
    // JSON keeps the map name whole, its control characters escaped, where the table puts a
    // question mark for each.
    EXPECT_EQ(points[0], nlohmann::json::parse(R"({"time": "2026-12-15T23:00:00Z", "ping": 24,
        "loss": 20, "humans": 7, "bots": 3, "map": "q3\u001b]0;owned\u0007dm17"})"));
    EXPECT_TRUE(points[1]["ping"].is_null());

    EXPECT_EQ(run({"192.0.2.9:27960"}, out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("no ping history of 192.0.2.9:27960 yet"), std::string::npos);
    EXPECT_THROW(run({"not an address"}, out, err), UsageError);
    EXPECT_TRUE(messages.texts.empty());
}

} // namespace
} // namespace tarnwick::cli
