// The ping and player history: bounded per server, old servers forgotten, the binary file read
// back exactly and refused whole when it is not right, kept aside when unreadable, and never half
// written, also when the writer is killed.

#include "core/history/ping_history.h"
#include "core/history/ping_history_file.h"
#include "core/history/ping_recorder.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"
#include "core/servers/ping_samples.h"
#include "tests/support/list_file_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

using test::CollectedMessages;
using test::FolderNames;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Loss is fixed at 0 and the counts at 4 and 2, so tests built on this helper vary only time, ping
// and map.
PingPoint Point(std::int64_t time, int ping = 30, std::string map = "q3dm17") {
    return {time, ping, 0, 4, 2, std::move(map)};
}

// Two servers, maps shared and of 8-bit bytes, silent points and an IPv6 key.
PingHistory Sample() {
    PingHistory history;
    history.Add("192.0.2.1:27960", Point(1000, 24, "q3dm6"));
    // The shape of a point for a server that did not answer: ping 9999, loss 100 and an empty map
    // name, which takes an entry of its own in the file's map table.
    history.Add("192.0.2.1:27960", {1060, 9999, 100, 0, 0, ""});
    history.Add("192.0.2.1:27960", {1120, 31, 20, 7, 3, "caf\xE9"});
    history.Add("[2001:db8::7]:27960", Point(1000, 80, "q3dm6"));
    return history;
}

TEST(PingHistory, APointHoldsTheRefreshsMedianPingAndLoss) {
    auto server = CreateServer(GAME_QUAKE3, "192.0.2.1", 27960);
    ASSERT_TRUE(server->FinishQueryWithReply(
        std::string_view("\xFF\xFF\xFF\xFFstatusResponse\n\\mapname\\q3dm17\n"), 40, -1));
    EXPECT_EQ(PointOf(*server, 7).lossPercent, 0) << "one sample, answered";
    // The sample range of 38 to 90 leaves the ping at the 40 handed in with the reply; only the
    // loss comes from here, 1 of 4 being 25 %.
    server->pingSamples = {.sent = 4, .lost = 1, .min = 38, .max = 90};
    const PingPoint point = PointOf(*server, 7);
    EXPECT_EQ(point.ping, 40);
    EXPECT_EQ(point.lossPercent, 25);
    EXPECT_EQ(point.map, "q3dm17");
    // A query without a reply replaces the samples set above, so the loss goes from 25 to 100 both
    // in the point and on the server itself.
    server->FinishQueryWithoutReply(QueryOutcome::NoReply);
    EXPECT_EQ(PointOf(*server, 8).lossPercent, 100);
    EXPECT_EQ(server->pingSamples.LossPercent(), 100);
}

// The median is picked from the sorted samples and never averaged: 9, 10, 30, 400 gives 10, the
// lower of the middle two. No samples give -1.
TEST(PingSamples, MedianIsAMeasuredSample) {
    const struct {
        std::vector<int> roundTrips;
        int median;
    } cases[] = {
        {{}, -1},
        {{42}, 42},
        {{50, 350, 51, 49, 52}, 51}, // one spike in five does not move it
        {{60, 20}, 20},              // of two, the lower
        {{9, 30, 10, 400}, 10},
    };
    for (const auto& c : cases) {
        // The call gets a copy, so the table stays as written whatever order the samples are left
        // in.
        std::vector<int> roundTrips = c.roundTrips;
        EXPECT_EQ(MedianPing(roundTrips), c.median);
    }
    // The second argument counts the lost requests: 3 answers and 2 lost make 5 sent, while min
    // and max cover the answers alone.
    EXPECT_EQ(SummariseSamples(std::vector<int>{50, 350, 49}, 2),
              (PingSamples{.sent = 5, .lost = 2, .min = 49, .max = 350}));
    EXPECT_EQ((PingSamples{.sent = 5, .lost = 2}).LossPercent(), 40);
    // With nothing sent the loss is 0, so the percentage must not divide by the sent count
    // unchecked.
    EXPECT_EQ(PingSamples{}.LossPercent(), 0);
}

TEST(PingHistory, KeepsTheNewestPointsInTimeOrder) {
    PingHistory history;
    // These adds go past the limit of 200, so the first 50 are dropped and times 10,050 to 10,249
    // remain.
    for (int i = 0; i < 250; ++i) {
        history.Add("a:1", Point(10'000 + i));
    }
    // A point of time 10,100 is there already. The late one is kept beside it rather than
    // replacing it, which pushes out 10,050 and leaves 10,051 in front.
    history.Add("a:1", Point(10'100, 77)); // late, placed among the others
    const std::vector<PingPoint>& points = history.Of("a:1");
    ASSERT_EQ(points.size(), PingHistory::kMaxPoints);
    EXPECT_EQ(points.front().time, 10'051);
    EXPECT_EQ(points.back().time, 10'249);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const auto& a, const auto& b) { return a.time < b.time; }));
    // Asking for an unknown server gives an empty list, so callers need not check for the key
    // first.
    EXPECT_TRUE(history.Of("b:2").empty());
}

TEST(PingHistory, ForgetsServersNotSeenFor30Days) {
    const std::int64_t now = 1'797'375'600;
    PingHistory history;
    // One second past the limit, and the server's only point, so the whole entry goes.
    history.Add("gone:1", Point(now - PingHistory::kForgetSeconds - 1));
    history.Add("kept:1", Point(now - PingHistory::kForgetSeconds - 100));
    // This newest point, one second inside the limit, decides for the whole server: the older one
    // above stays although it is past the limit by itself.
    history.Add("kept:1", Point(now - PingHistory::kForgetSeconds + 1));
    history.ForgetOld(now);
    EXPECT_TRUE(history.Of("gone:1").empty());
    EXPECT_EQ(history.Of("kept:1").size(), 2u) << "a server seen lately keeps its old points";
}

TEST(PingHistory, BytesReadBackExactly) {
    const PingHistory history = Sample();
    const std::string bytes = PingHistoryBytes(history);
    // The parser's result is empty on refusal, so this equality also proves that the bytes were
    // accepted.
    EXPECT_EQ(ParsePingHistory(bytes), history);
    EXPECT_EQ(ParsePingHistory(PingHistoryBytes(PingHistory())), PingHistory());
    // Every shorter piece of a file is refused, never read past.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(ParsePingHistory(std::string_view(bytes).substr(0, size))) << size;
    }
}

TEST(PingHistory, RefusesWrongFilesWhole) {
    const std::string good = PingHistoryBytes(Sample());
    // The first point: after magic, version, map table (2 maps) and the first server's key.
    const std::size_t mapTable = 4 + 1 + 4 + (2 + 5) + (2 + 4) + (2 + 0);
    // After the table come a 4-byte server count, the key as a 2-byte length and 15 characters,
    // and a 2-byte point count. The table ends at 24, so the first point starts at 47. A change to
    // the layout or to Sample() moves these offsets.
    const std::size_t firstPoint = mapTable + 4 + (2 + 15) + 2;
    // Each call patches a fresh copy of the good bytes, so a case differs from a valid file in one
    // byte only.
    auto changed = [&good](std::size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Offset 4 is the version. Within a point, the loss follows 10 bytes of time and ping, and the
    // map's number stands at 15, where 9 is past the three table entries. The point count is
    // stored low byte first: clearing the low byte turns 3 into 0, and setting the high byte to 1
    // makes it 259, over the limit of 200.
    const Case cases[] = {
        {"not ours", "<?xml version=\"1.0\"?>", "it is not a ping history file"},
        {"a later version", changed(4, 2), "it is of a version this Tarnwick does not read"},
        {"loss over 100 %", changed(firstPoint + 10, 101), "a point holds a value out of range"},
        {"an unknown map", changed(firstPoint + 15, 9), "a point holds a value out of range"},
        {"bytes after the end", good + "x", "it has bytes after its last server"},
        {"a server without points", changed(firstPoint - 2, 0),
         "a server has no address or a wrong number of points"},
        {"more points than kept", changed(firstPoint - 1, 1),
         "a server has no address or a wrong number of points"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the message of one case cannot pass for that of the next.
        std::string error;
        EXPECT_FALSE(ParsePingHistory(c.bytes, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(PingHistoryFile, KeptAcrossRunsAndUnreadableFilesKeptAside) {
    const TempFolder folder;
    const auto path = PingHistoryPath(folder.path(), "Q3Servers.xml");
    EXPECT_EQ(path, folder.path() / "History" / "Q3Servers.ping");

    auto server = CreateServer(GAME_QUAKE3, "192.0.2.1", 27960);
    server->FinishQueryWithReply(
        "\xFF\xFF\xFF\xFFstatusResponse\n\\mapname\\q3dm17\\sv_hostname\\x\n1 50 \"a\"\n", 42, -1);
    auto silent = CreateServer(GAME_QUAKE3, "192.0.2.2", 27960);
    silent->FinishQueryWithoutReply(QueryOutcome::NoReply);
    auto unresolved = CreateServer(GAME_QUAKE3, "nowhere.invalid", 27960);
    unresolved->FinishQueryWithoutReply(QueryOutcome::CannotResolve);
    CollectedMessages messages;
    {
        // The scope ends this recorder before the next one opens, so what the second reads can
        // only have come from the file.
        PingRecorder recorder(folder.path(), messages);
        // A missing file is an ordinary empty history: the check for no messages further down
        // covers this first read too.
        EXPECT_TRUE(recorder.Of(GAME_QUAKE3, "Q3Servers.xml").Empty());
        recorder.Add(GAME_QUAKE3, "Q3Servers.xml", {server.get(), silent.get(), unresolved.get()},
                     5000);
    }
    PingRecorder again(folder.path(), messages);
    const PingHistory& read = again.Of(GAME_QUAKE3, "Q3Servers.xml");
    EXPECT_EQ(read.Of("192.0.2.1:27960"), (std::vector<PingPoint>{{5000, 42, 0, 1, 0, "q3dm17"}}));
    EXPECT_EQ(read.Of("192.0.2.2:27960"), (std::vector<PingPoint>{{5000, 9999, 100, 0, 0, ""}}));
    EXPECT_EQ(read.Servers().size(), 2u) << "no point for a server no request went to";
    EXPECT_TRUE(messages.texts.empty());

    // Magic and version are right, so the parser goes on into the map table and runs out of bytes
    // there. The hex escape ends at the g, which is no hex digit.
    WriteFile(path, "TWPH\x01garbage");
    PingRecorder broken(folder.path(), messages);
    EXPECT_TRUE(broken.Of(GAME_QUAKE3, "Q3Servers.xml").Empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].starts_with("The ping history " + path.string() +
                                              " could not be read: it ends early."))
        << messages.texts[0];
    EXPECT_EQ(ReadFile(path.string() + ".unreadable"), "TWPH\x01garbage");
    // The unreadable bytes are already aside, so this add may write a new file in their place. It
    // is on disk when the call returns, and holds the new point without the one from 5000.
    broken.Add(GAME_QUAKE3, "Q3Servers.xml", {server.get()}, 6000);
    EXPECT_EQ(LoadPingHistory(path, nullptr).history.Of("192.0.2.1:27960").size(), 1u);
}

// A save killed at any moment leaves a whole file, old or new; the killed save's temporary
// file goes at the next load.
TEST(PingHistoryFile, KillDuringSaveLeavesTheFileWhole) {
    const TempFolder folder;
    const auto path = PingHistoryPath(folder.path(), "Q3Servers.xml");
    // A whole file must exist before the first kill, since a writer may die before it finishes any
    // save.
    ASSERT_TRUE(SavePingHistory(path, Sample()));
    // The wait before the kill grows from 2 ms to 30.5 ms over the rounds, so that the writer is
    // hit at different stages of its work.
    for (int round = 0; round < 20; ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            PingHistory busy = Sample();
            // The loop has no end, so the child never returns into the test framework; only the
            // parent's SIGKILL stops it.
            for (int i = 0;; ++i) {
                for (int s = 0; s < 50; ++s) {
                    busy.Add("10.0.0." + std::to_string(s) + ":1", Point(i, i % 500));
                }
                SavePingHistory(path, busy);
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        // Waiting for the child's end makes sure that nothing writes to the folder any more when
        // the file is loaded and the names are listed.
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        CollectedMessages messages;
        const PingHistoryLoad load = LoadPingHistory(path, &messages);
        // The text after the check is evaluated only on failure, when there is a first message to
        // show.
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
        EXPECT_EQ(load.history.Of("192.0.2.1:27960"), Sample().Of("192.0.2.1:27960"));
        EXPECT_EQ(FolderNames(path.parent_path()), std::vector<std::string>{"Q3Servers.ping"});
    }
}

} // namespace
} // namespace tarnwick
