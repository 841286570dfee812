/*
 * Drives RunLaunch from its arguments to a printed plan or a started program, against servers on
 * the loopback address with fixed replies or simulated player counts. The fixture writes the
 * settings that name the game's folder and program, and its temporary folder also serves as the
 * command's data folder. The command takes the server's details from the stored list or asks the
 * server, and builds the program's arguments from them. The tests then read the output, the
 * messages, the number of requests and the play history, so a needless query shows as well as a
 * wrong argument.
 */
#include "app/cli/launch_command.h"
#include "app/cli/stderr_messages.h"
#include "app/cli/usage_error.h"
#include "core/country/country_lookup.h"
#include "core/history/history_file.h"
#include "core/listfile/list_file.h"
#include "core/masters/create_master.h"
#include "core/messages/message_sink.h"
#include "core/settings/settings_layout.h"
#include "lab/server_farm.h"
#include "platform/secret_service/secret_service_store.h"
#include "platform/settings/qt_settings_store.h"
#include "tests/support/empty_lab_server.h"
#include "tests/support/udp_peer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnwick::cli {
namespace {

struct Collected : MessageSink {
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Builds a Quake 3 status reply: four FF bytes, the reply's name, then one line of \key\value
// pairs, with no player lines after it. The mod goes in as it is, which lets tests put spaces and
// control bytes into it.
std::string StatusReply(const std::string& mod) {
    return "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\Launch test\\gamename\\" + mod +
           "\\sv_maxclients\\8\\protocol\\68\n";
}

class CliLaunch : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders; remove_all clears what an earlier run with the same id may have left.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarnwick-cli-launch-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "game");
        settings_ =
            std::make_unique<QtSettingsStore>((folder_ / "settings.ini").string(), &messages_);
        // Only names are stored: no program exists in the folder until a test writes one, and a
        // dry run does without it.
        const std::string key = GameSettingsKey("Quake 3");
        settings_->WriteString(key, kInstallDirValue, (folder_ / "game").string());
        settings_->WriteString(key, kExeNameValue, "fakequake3");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Returns the exit status and replaces status_ with what this run wrote there. out may be null
    // when a test has no use for the printed plan; if RunLaunch throws, both keep their old
    // values.
    int Run(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.end(), {"--data-dir", folder_.string()});
        std::ostringstream printed;
        std::ostringstream status;
        const int exit =
            RunLaunch(args, *settings_, passwords_, countries_, messages_, printed, status, false);
        status_ = status.str();
        if (out != nullptr) {
            *out = printed.str();
        }
        return exit;
    }

    std::filesystem::path folder_;
    std::string status_; // what the last run wrote to standard error itself
    // Has to stay above settings_ and passwords_, which are given its address: members are
    // destroyed in reverse order, so it outlives them.
    Collected messages_;
    std::unique_ptr<QtSettingsStore> settings_;
    SecretServiceStore passwords_{&messages_};
    CountryLookup countries_;
};

TEST_F(CliLaunch, DryRunQueriesAnUnlistedServerAndPrintsThePlan) {
    test::UdpPeer server([](const std::string&) { return StatusReply("cpma"); });
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    std::string out;
    EXPECT_EQ(Run({"--game", "quake3", "--dry-run", address}, &out), 0);
    const std::string game = (folder_ / "game").string();
    // The plan has one item per line: the program's path, the game's folder, then the arguments,
    // starting with the program's own name. The mod cpma comes from the gamename in the reply.
    EXPECT_EQ(out, game + "/fakequake3\n" + game + "\nfakequake3\n+set\nfs_game\ncpma\n+connect\n" +
                       address + "\n");
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(messages_.texts.empty());
    // A plan is not a game played.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "History.json"));
}

TEST_F(CliLaunch, ListedServerIsNotAskedAgain) {
    test::UdpPeer server([](const std::string&) { return StatusReply("osp"); });
    {
        auto list = CreateMaster(GAME_QUAKE3, nullptr, nullptr);
        GameServer* listed = list->CreateServer("127.0.0.1", server.Port());
        // The stored mod differs from the one the server would report, so finding arena in the
        // plan shows that the list was used.
        listed->info.SetAt("gamename", "arena");
        ASSERT_TRUE(SaveList(*list, folder_, nullptr));
    }
    std::string out;
    EXPECT_EQ(
        Run({"--game", "quake3", "--dry-run", "127.0.0.1:" + std::to_string(server.Port())}, &out),
        0);
    EXPECT_NE(out.find("\narena\n"), std::string::npos) << out;
    EXPECT_EQ(server.Requests(), 0);
}

// The plan names the stored join password's place but never prints the password itself.
TEST_F(CliLaunch, DryRunHidesTheStoredPassword) {
    test::UdpPeer server([](const std::string&) { return StatusReply("baseq3"); });
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    {
        auto list = CreateMaster(GAME_QUAKE3, nullptr, nullptr);
        list->CreateServer("127.0.0.1", server.Port())->password = "hunter2";
        // The list is saved with the same password store that Run hands to the command, so the
        // plan can tell that there is a password.
        ASSERT_TRUE(SaveList(*list, folder_, &passwords_));
    }
    std::string out;
    EXPECT_EQ(Run({"--game", "quake3", "--dry-run", address}, &out), 0);
    EXPECT_NE(out.find("\n+set\npassword\n(stored password)\n+connect\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
}

TEST_F(CliLaunch, HostileModNameIsRefused) {
    // The spaces and the plus sign would make one mod name look like a further command among the
    // game's arguments. The run has to end with one message and no plan at all.
    test::UdpPeer server([](const std::string&) { return StatusReply("x +exec evil"); });
    std::string out;
    EXPECT_EQ(
        Run({"--game", "quake3", "--dry-run", "127.0.0.1:" + std::to_string(server.Port())}, &out),
        1);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(messages_.texts.size(), 1u);
}

// A refusal quotes the server's mod name; on the terminal its escape sequences are inert.
TEST_F(CliLaunch, ARefusalNeverSendsTheServersEscapeSequencesToTheTerminal) {
    // The byte 9B is the one-byte form of ESC [, so it must be replaced too. The literal is split
    // before 2J because 2 is a hex digit and would be read into the escape.
    test::UdpPeer server([](const std::string&) {
        return StatusReply("\x1B]0;owned\x07\x1B[41m\x9B"
                           "2J");
    });
    // Messages and status text share this one stream, so the checks cover both ways to the
    // terminal.
    std::ostringstream terminal;
    StderrMessages toTerminal(terminal);
    std::ostringstream out;
    const std::vector<std::string> args = {
        "--game",     "quake3",        "--dry-run", "127.0.0.1:" + std::to_string(server.Port()),
        "--data-dir", folder_.string()};
    EXPECT_EQ(RunLaunch(args, *settings_, passwords_, countries_, toTerminal, out, terminal, true),
              1);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(terminal.str().find("\"?]0;owned??[41m?2J\""), std::string::npos) << terminal.str();
    for (const char control : {'\x1B', '\x07', '\x9B'}) {
        EXPECT_EQ(terminal.str().find(control), std::string::npos);
    }
    EXPECT_EQ(terminal.str().find("\xC2\x9B"), std::string::npos);
}

TEST_F(CliLaunch, StartsTheGame) {
    const std::filesystem::path record = folder_ / "arguments.txt";
    const std::filesystem::path program = folder_ / "game" / "fakequake3";
    // The script writes its arguments to a .part file and renames it at the end, so once the
    // record exists it is complete and the test cannot read half of it.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string()
                           << ".part' && mv '" << record.string() << ".part' '" << record.string()
                           << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    test::UdpPeer server([](const std::string&) { return StatusReply("baseq3"); });
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(Run({"--game", "quake3", address}), 0);
    // The script may still be running when Run returns, so this waits up to 500 * 10 ms = 5 s. If
    // no record comes, arguments stays empty and the comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream recorded(record);
    const std::string arguments((std::istreambuf_iterator<char>(recorded)), {});
    // The default mod needs no arguments.
    EXPECT_EQ(arguments, "+connect\n" + address + "\n");

    // The game started, so the server is recently played, with what it said of itself.
    const HistoryLoad history = LoadHistory(folder_, &messages_);
    ASSERT_EQ(history.history.Records().size(), 1u);
    const PlayRecord& played = history.history.Records()[0];
    EXPECT_EQ(played.game, GAME_QUAKE3);
    EXPECT_EQ(played.AddressKey(), address);
    EXPECT_EQ(played.name, "Launch test");
    EXPECT_NEAR(static_cast<double>(played.time), static_cast<double>(PlayTimeNow()), 60.0);
    EXPECT_TRUE(messages_.texts.empty());
}

// A full lab server whose players leave after a while: the wait asks every two seconds, never
// twice within a second, and starts the game once, after the slot opened.
TEST_F(CliLaunch, WaitForSlotLaunchesOnceTheSlotOpens) {
    const std::filesystem::path started = folder_ / "started.txt";
    const std::filesystem::path program = folder_ / "game" / "fakequake3";
    // Appending with >> gives one line for each start, so a second start cannot overwrite the
    // trace of the first.
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> '" << started.string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    const lab::SimServer full = test::EmptyLabServer(6);
    lab::ServerFarm farm;
    const std::size_t index = farm.Add(full);
    farm.Start();
    farm.SetHumans(index, 6);
    const std::string address = farm.AddressOf(index);

    const auto begin = std::chrono::steady_clock::now();
    // Written by the other thread and read after join. The time is taken before the slot opens, so
    // even a launch straight afterwards cannot give a shorter wait than this.
    std::atomic<std::int64_t> openedAfter{-1};
    std::thread leaver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        openedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - begin)
                          .count();
        farm.SetHumans(index, 5);
    });
    // Blocks until the wait is over. Nothing from the thread's start to join may leave the test
    // early: destroying a thread that is still joinable ends the program.
    const int status = Run({"--game", "quake3", "--wait-for-slot", address});
    const auto waited = std::chrono::steady_clock::now() - begin;
    leaver.join();
    EXPECT_EQ(status, 0) << testing::PrintToString(messages_.texts);

    // Asked at 0, 2, 4 and 6 s (a loaded machine may be later): the slot opened at 4.5 s.
    const int requests = farm.RequestCount(index);
    EXPECT_GE(waited, std::chrono::milliseconds(openedAfter.load()));
    EXPECT_GE(requests, 3);
    // Allows one query at the start and one for each full second: a wait of 6.1 s gives a limit of
    // 1 + 6 = 7, where the usual pace makes 4.
    EXPECT_LE(requests, 1 + std::chrono::duration_cast<std::chrono::seconds>(waited).count());
    EXPECT_NE(status_.find("Waiting for a slot on "), std::string::npos) << status_;
    for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Gives a repeated start or a late query time to show before both are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ifstream lines(started);
    std::vector<std::string> starts;
    for (std::string line; std::getline(lines, line);) {
        starts.push_back(line);
    }
    EXPECT_EQ(starts.size(), 1u) << "the game starts exactly once";
    EXPECT_EQ(farm.RequestCount(index), requests) << "no query after the slot opened";
    EXPECT_EQ(LoadHistory(folder_, &messages_).history.Records().size(), 1u);
}

// A dry run prints the plan once the slot is free (at once here); Ctrl-C ends a wait with 130.
TEST_F(CliLaunch, WaitForSlotDryRunAndCtrlC) {
    const lab::SimServer server = test::EmptyLabServer(4);
    lab::ServerFarm farm;
    const std::size_t index = farm.Add(server);
    farm.Start();
    farm.SetHumans(index, 1);
    std::string out;
    EXPECT_EQ(
        Run({"--game", "quake3", "--wait-for-slot", "--dry-run", farm.AddressOf(index)}, &out), 0);
    EXPECT_NE(out.find("+connect\n" + farm.AddressOf(index) + "\n"), std::string::npos) << out;
    EXPECT_EQ(farm.RequestCount(index), 1);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "History.json"));

    // The same server is now full. Its count still holds the first run's request, hence the "1 +"
    // in the bounds at the end.
    farm.SetHumans(index, 4);
    // The signal goes to the whole test process, so the command must be handling it by then; the
    // default action would end the test program.
    std::thread interrupter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ::kill(::getpid(), SIGINT);
    });
    EXPECT_EQ(
        Run({"--game", "quake3", "--wait-for-slot", "--dry-run", farm.AddressOf(index)}, &out),
        130);
    interrupter.join();
    EXPECT_TRUE(out.empty());
    // Asked at 0 and 2 s; Ctrl-C came at 2.5 s.
    EXPECT_GE(farm.RequestCount(index), 1 + 1);
    EXPECT_LE(farm.RequestCount(index), 1 + 2);
}

TEST_F(CliLaunch, UsageErrors) {
    // In order: no game, no address, an address without a port, two addresses, an unknown option.
    const std::vector<std::string> cases[] = {
        {"127.0.0.1:27960"},
        {"--game", "quake3"},
        {"--game", "quake3", "127.0.0.1"},
        {"--game", "quake3", "127.0.0.1:1", "127.0.0.1:2"},
        {"--game", "quake3", "--force", "127.0.0.1:1"},
    };
    for (const auto& args : cases) {
        EXPECT_THROW(Run(args), UsageError) << testing::PrintToString(args);
    }
}

} // namespace
} // namespace tarnwick::cli
