// The record of recently played servers: its bound and order, its file (round trip of 8-bit
// texts, spoilt files kept aside, saves that a kill cannot tear) and its texts of time.

#include "core/history/history_file.h"
#include "core/history/last_played_text.h"
#include "core/history/play_history.h"
#include "tests/support/list_file_support.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

using test::CollectedMessages;
using test::FolderNames;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

PlayRecord Played(std::string host, int port, std::int64_t time, GameId game = GAME_QUAKE3) {
    PlayRecord record;
    record.game = game;
    record.host = std::move(host);
    record.port = port;
    record.name = "^1Frag^7fest";
    record.map = "q3dm17";
    record.time = time;
    return record;
}

std::vector<std::string> Keys(const PlayHistory& history) {
    std::vector<std::string> keys;
    for (const PlayRecord& record : history.Records()) {
        keys.push_back(record.AddressKey());
    }
    return keys;
}

// Playing a server again moves it to the front; a server is listed once per game; the oldest
// make room beyond 200.
TEST(PlayHistory, NewestFirstOncePerGameAndBounded) {
    PlayHistory history;
    history.Add(Played("10.0.0.1", 1, 100));
    history.Add(Played("10.0.0.2", 1, 200));
    history.Add(Played("10.0.0.1", 1, 300));
    history.Add(Played("10.0.0.1", 1, 400, GAME_ET));
    EXPECT_EQ(Keys(history), (std::vector<std::string>{"10.0.0.1:1", "10.0.0.1:1", "10.0.0.2:1"}));
    EXPECT_EQ(history.Records()[0].game, GAME_ET);
    EXPECT_EQ(history.Records()[1].time, 300);
    EXPECT_EQ(history.OfGame(GAME_QUAKE3).size(), 2u);

    for (int port = 2; port <= 250; ++port) {
        history.Add(Played("10.0.1.1", port, 1000 + port));
    }
    ASSERT_EQ(history.Records().size(), PlayHistory::kMaxEntries);
    EXPECT_EQ(history.Records().front().port, 250);
    EXPECT_EQ(history.Records().back().port, 51);
}

// Every byte of a server's texts comes back as it was; the file reads back in its order.
TEST(HistoryFile, TextRoundTripsEightBitBytes) {
    PlayHistory history;
    PlayRecord odd = Played("10.0.0.9", 27960, -5, GAME_PREY);
    odd.name = std::string("\x01\"\\\x7f\x80\xe9\xff name", 12);
    odd.map = "";
    history.Add(Played("10.0.0.8", 65535, 9'000'000'000));
    history.Add(odd);
    const std::optional<PlayHistory> back = ParseHistory(HistoryText(history));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Records().size(), 2u);
    const PlayRecord& first = back->Records()[0];
    EXPECT_EQ(first.game, GAME_PREY);
    EXPECT_EQ(first.name, odd.name);
    EXPECT_EQ(first.map, "");
    EXPECT_EQ(first.time, -5);
    EXPECT_EQ(back->Records()[1].time, 9'000'000'000);
    EXPECT_EQ(back->Records()[1].port, 65535);
}

// A file with anything wrong in it is not half read.
TEST(HistoryFile, SpoiltTextsAreRefusedWhole) {
    const std::string good =
        R"({"game": "quake3", "host": "10.0.0.1", "port": 1, "name": "a", "map": "b", "time": 5})";
    ASSERT_TRUE(ParseHistory(R"({"played": [)" + good + "]}"));
    // One entry with one field replaced ("key": value), or without it (value empty).
    const auto oneEntry = [](const std::string& key, const std::string& value) {
        std::string entry = R"({"game": "et", "host": "h", "port": 1, "name": "", "map": "", )"
                            R"("time": 0})";
        const std::size_t at = entry.find("\"" + key + "\"");
        const std::size_t end = entry.find_first_of(",}", entry.find(':', at));
        entry.replace(at, end - at, value.empty() ? "\"x\": 0" : "\"" + key + "\": " + value);
        return R"({"played": [)" + entry + "]}";
    };
    const std::string notAServer = "entry 1 of \"played\" is not a server";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "it is not a JSON text"},
        {"{\"played\": [", "it is not a JSON text"},
        {"[]", "it holds no \"played\" list"},
        {R"({"played": {}})", "it holds no \"played\" list"},
        {R"({"played": [)" + good + R"(, 7]})", "entry 2 of \"played\" is not a server"},
        {oneEntry("game", R"("quake5")"), notAServer},
        {oneEntry("game", ""), notAServer},
        {oneEntry("port", "0"), notAServer},
        {oneEntry("port", "70000"), notAServer},
        {oneEntry("host", R"("")"), notAServer},
        {oneEntry("name", "3"), notAServer},
        {oneEntry("map", ""), notAServer},
        {oneEntry("time", "1.5"), notAServer},
        {oneEntry("time", "18446744073709551615"), notAServer},
    };
    ASSERT_TRUE(ParseHistory(oneEntry("port", "65535")));
    for (const auto& [text, why] : cases) {
        std::string error;
        EXPECT_FALSE(ParseHistory(text, &error)) << text;
        EXPECT_EQ(error, why) << text;
    }
}

// What one run records, the next reads: the file outlives the process.
TEST(HistoryFile, RecordsSurviveARestart) {
    const TempFolder folder;
    CollectedMessages messages;
    EXPECT_TRUE(LoadHistory(folder.path(), &messages).history.Empty());
    RecordPlay(folder.path(), Played("10.0.0.1", 1, 100), messages);
    RecordPlay(folder.path(), Played("10.0.0.2", 2, 200), messages);
    const HistoryLoad load = LoadHistory(folder.path(), &messages);
    EXPECT_EQ(Keys(load.history), (std::vector<std::string>{"10.0.0.2:2", "10.0.0.1:1"}));
    EXPECT_FALSE(load.guardReason);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"History.json"});
}

// A file that does not parse is kept aside, named in one message, and does not spoil the
// record of the next play.
TEST(HistoryFile, SpoiltFileIsKeptAsideAndSaidSo) {
    const TempFolder folder;
    WriteFile(folder / "History.json", "{\"played\": [garbage");
    CollectedMessages messages;
    const PlayHistory history = RecordPlay(folder.path(), Played("10.0.0.1", 1, 100), messages);
    EXPECT_EQ(Keys(history), std::vector<std::string>{"10.0.0.1:1"});
    const std::filesystem::path copy = folder / "History.json.unreadable";
    EXPECT_EQ(ReadFile(copy), "{\"played\": [garbage");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "The record of recently played servers " +
                                     (folder / "History.json").string() +
                                     " could not be read: it is not a JSON text.\n\nThe file as "
                                     "it was is kept as " +
                                     copy.string() + ".");
    // Read again, it is whole and says nothing more.
    EXPECT_EQ(Keys(LoadHistory(folder.path(), &messages).history),
              std::vector<std::string>{"10.0.0.1:1"});
    EXPECT_EQ(messages.texts.size(), 1u);
}

// A save killed at any moment leaves a whole file, old or new; the killed save's temporary
// file goes at the next load.
TEST(HistoryFile, KillDuringSaveLeavesTheFileWhole) {
    const TempFolder folder;
    PlayHistory old;
    old.Add(Played("10.0.0.1", 1, 1));
    ASSERT_TRUE(SaveHistory(folder.path(), old));
    for (int round = 0; round < 20; ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            PlayHistory busy;
            for (int port = 1;; ++port) {
                busy.Add(Played("10.0.2.1", 1 + port % 60000, port));
                SaveHistory(folder.path(), busy);
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        CollectedMessages messages;
        const HistoryLoad load = LoadHistory(folder.path(), &messages);
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
        EXPECT_FALSE(load.history.Empty());
        EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"History.json"});
    }
}

// Days are counted by the local calendar, not by 24 hours.
TEST(LastPlayedText, CountsCalendarDays) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone != nullptr ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::int64_t now = 1'797'375'600; // 2026-12-15 23:00:00 UTC
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {now, "today 23:00"},
        {now - 23 * 3600, "today 00:00"},
        {now - 23 * 3600 - 1, "yesterday"},
        {now - 47 * 3600, "yesterday"},
        {now - 47 * 3600 - 1, "2 days ago"},
        {now - 3 * 86400, "3 days ago"},
        {now + 3600, "2026-12-16 00:00"},
    };
    for (const auto& [played, text] : cases) {
        EXPECT_EQ(LastPlayedText(played, now), text) << played;
    }
    EXPECT_EQ(UtcTimeText(now), "2026-12-15T23:00:00Z");
    if (zone != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

} // namespace
} // namespace tarnwick
