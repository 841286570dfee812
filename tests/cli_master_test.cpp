/*
 * Runs the master command against masters and list servers on the loopback address and checks what
 * it prints, stores and reports. A run loads the game's stored list, fetches over UDP or HTTP,
 * prints the servers that are new and saves the list. A folder kept between two runs therefore
 * changes what the second one prints; tests either rely on this or clear the folder. A failed
 * fetch gives a message and exit status 1, while one cut at its bounds gives a message and status
 * 0. The choice of the data folder is tested separately at the end.
 */
#include "app/cli/master_command.h"
#include "app/cli/stderr_messages.h"
#include "app/cli/usage_error.h"
#include "core/country/country_lookup.h"
#include "core/messages/message_sink.h"
#include "core/settings/memory_settings_store.h"
#include "core/settings/settings_layout.h"
#include "lab/doom3_master_service.h"
#include "lab/http_list_server.h"
#include "lab/server_farm.h"
#include "platform/paths/data_folder.h"
#include "platform/secret_service/secret_service_store.h"
#include "tests/support/closed_port.h"
#include "tests/support/udp_master_peer.h"
#include "tests/support/unresolvable_host.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarnwick::cli {
namespace {

struct Collected : MessageSink {
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class CliMaster : public testing::Test {
protected:
    // Clears the folder but does not create it, so a first run has to make it while saving. A test
    // that needs files beforehand creates it itself.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarnwick-cli-master-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Checks the exit status itself and returns the printed text. A wrong status is reported
    // without stopping the test, so the caller's own comparison still runs.
    std::string Run(std::vector<std::string> args, int expectedStatus = 0) {
        args.insert(args.end(), {"--data-dir", folder_.string()});
        std::ostringstream out;
        EXPECT_EQ(RunMaster(args, out, messages_, passwords_, countries_, settings_),
                  expectedStatus);
        return out.str();
    }

    std::filesystem::path folder_;
    Collected messages_;
    SecretServiceStore passwords_{&messages_};
    CountryLookup countries_;
    MemorySettingsStore settings_;
};

// One server in a getservers reply: a backslash, the address 127.0.0.a in four bytes and the port
// with its high byte first. 27960 is 6D38 in hex, so it becomes the bytes 6D and 38. The list of
// characters keeps the zero bytes, at which a C string would end.
std::string Quake3Entry(int a, int port) {
    return std::string{'\\',
                       '\x7F',
                       '\0',
                       '\0',
                       static_cast<char>(a),
                       static_cast<char>(port >> 8),
                       static_cast<char>(port & 0xFF)};
}

// The plain request, and beside it the one for IPv6 servers.
const std::vector<std::string> kBothRequests{
    std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full", 29),
    std::string("\xFF\xFF\xFF\xFFgetserversExt Quake3Arena 68 ipv6 empty full", 49)};

TEST_F(CliMaster, FetchesPrintsAndKeepsTheList) {
    // The end marker needs its explicit length because of the zeros: \EOF, the three written zeros
    // and the literal's own closing zero make 8 bytes.
    test::UdpMasterPeer master({{"\xFF\xFF\xFF\xFFgetserversResponse" + Quake3Entry(1, 27960) +
                                     Quake3Entry(2, 27961) + std::string("\\EOF\0\0\0", 8),
                                 {}}});
    const std::string endpoint = "127.0.0.1:" + std::to_string(master.Port());
    EXPECT_EQ(Run({"--game", "quake3", "--master", endpoint}),
              "127.0.0.1:27960\n127.0.0.2:27961\n");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "Q3Servers.xml"));
    // The expected requests include a closing zero byte: 4 bytes of FF, 24 characters and the zero
    // make the length of 29 given for the plain one.
    EXPECT_EQ(master.AllRequests(), kBothRequests);

    // The stored list is loaded first, so a second run adds nothing.
    const auto json =
        nlohmann::json::parse(Run({"--game", "quake3", "--master", endpoint, "--json"}));
    EXPECT_EQ(json["added"].size(), 0u);
    EXPECT_EQ(json["total"], 2);
    EXPECT_TRUE(messages_.texts.empty());
}

// Without --master the master stored in the settings is asked.
TEST_F(CliMaster, AsksTheMasterStoredInTheSettings) {
    test::UdpMasterPeer master({{"\xFF\xFF\xFF\xFFgetserversResponse" + Quake3Entry(3, 27960) +
                                     std::string("\\EOF\0\0\0", 8),
                                 {}}});
    const std::string key = GameSettingsKey("Quake 3");
    settings_.WriteString(key, kMasterHostValue, "127.0.0.1");
    settings_.WriteInt(key, kMasterPortValue, master.Port());
    EXPECT_EQ(Run({"--game", "quake3"}), "127.0.0.3:27960\n");
    EXPECT_EQ(master.AllRequests(), kBothRequests);

    // "MasterIPv6" 0: the plain request alone.
    settings_.WriteInt(key, kMasterIPv6Value, 0);
    // The first run stored this server, so nothing is new and nothing is printed. The single
    // request brings the count from 2 to 3.
    EXPECT_EQ(Run({"--game", "quake3"}), "");
    EXPECT_EQ(master.AllRequests().size(), 3u);
    EXPECT_EQ(master.LastRequest(), kBothRequests[0]);
}

// A dpmaster-style master ends each datagram with EOT but never sends EOF: in fast mode the fetch
// stops waiting about a second after its last datagram, as a refresh does; otherwise it waits out
// the whole silence time-out.
TEST_F(CliMaster, StopsWaitingSoonAfterAMasterWithoutEndMarkerInFastMode) {
    using Clock = std::chrono::steady_clock;
    test::UdpMasterPeer master({{"\xFF\xFF\xFF\xFFgetserversResponse" + Quake3Entry(4, 27960) +
                                     std::string("\\EOT\0\0\0", 8),
                                 {}}});
    const std::string endpoint = "127.0.0.1:" + std::to_string(master.Port());
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "off");
        WriteFlag(settings_, kFastRefresh, fast);
        // Without this the second round would find the server in the stored list and print
        // nothing.
        std::filesystem::remove_all(folder_);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(Run({"--game", "quake3", "--master", endpoint}), "127.0.0.4:27960\n");
        const auto took = Clock::now() - start;
        // The two allowed ranges do not meet, so a setting without effect fails in one of the
        // rounds.
        if (fast) {
            EXPECT_LT(took, std::chrono::seconds(4));
        } else {
            EXPECT_GE(took, std::chrono::seconds(5));
        }
    }
}

TEST_F(CliMaster, EtqwListOverHttp) {
    lab::HttpListServer list("127.0.0.5:27733\r\n127.0.0.6:27733\r\n");
    const auto json =
        nlohmann::json::parse(Run({"--json", "--game", "etqw", "--url", list.ListUrl()}));
    // The parentheses keep the macro from splitting the list at its comma; two plain strings in
    // braces make a JSON array.
    EXPECT_EQ(json["added"], (nlohmann::json{"127.0.0.5:27733", "127.0.0.6:27733"}));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "ETQWServers.xml"));

    // The list server's own report is shown as it is, and is a failure too.
    list.SetList("error: busy");
    Run({"--game", "etqw", "--url", list.ListUrl()}, 1);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "Error returned from " + list.ListUrl() + "\n\terror: busy");
}

// The list server's error reply reaches the terminal with its control characters replaced.
TEST_F(CliMaster, AnErrorReplyReachesTheTerminalWithoutEscapeSequences) {
    // Here U+009B comes as its two UTF-8 bytes, C2 9B. The literal is split before 2J because 2 is
    // a hex digit and would be taken into the escape.
    lab::HttpListServer list("error: \x1B]0;owned\x07\x1B[41m\xC2\x9B"
                             "2J\r\n\tline two");
    std::ostringstream terminal;
    StderrMessages toTerminal(terminal);
    std::ostringstream out;
    RunMaster({"--game", "etqw", "--url", list.ListUrl(), "--data-dir", folder_.string()}, out,
              toTerminal, passwords_, countries_, settings_);
    // Cuts out the first two lines: the first tab starts the quoted reply and the next newline
    // ends it. C2 9B becomes one question mark, not two, and the last one stands for the carriage
    // return. Newline and tab themselves are kept.
    EXPECT_EQ(terminal.str().substr(0, terminal.str().find('\n', terminal.str().find('\t'))),
              "tarnwick-cli: Error returned from " + list.ListUrl() +
                  "\n\terror: ?]0;owned??[41m?2J?");
    EXPECT_NE(terminal.str().find("\n\tline two"), std::string::npos);
    EXPECT_EQ(terminal.str().find('\x1B'), std::string::npos);
    EXPECT_EQ(terminal.str().find('\x07'), std::string::npos);
    EXPECT_EQ(terminal.str().find("\xC2\x9B"), std::string::npos);
}

// A master that cannot be reached, does not answer or answers with an HTTP error is a failure:
// one line says what happened, the exit status is 1, and the stored list stays as it was.
TEST_F(CliMaster, AFailedFetchSaysSoAndLeavesTheListAsItWas) {
    lab::HttpListServer notFound("10.0.0.1:27733\n");
    notFound.SetMode(lab::HttpListServer::Mode::NotFound);
    // The length of 12 keeps the zero after print and ends with busy; without a length the string
    // would stop at that zero.
    test::UdpMasterPeer foreign({{std::string("\xFE\xFFprint\0busy\0", 12), {}}});
    // Nothing listens on either closed port. UDP has no connection to fail, so a missing answer is
    // reported, while over HTTP the connection itself fails.
    const std::string closed = "127.0.0.1:" + std::to_string(test::ClosedPort(SOCK_DGRAM));
    const std::string closedUrl =
        "http://127.0.0.1:" + std::to_string(test::ClosedPort(SOCK_STREAM)) + "/ipgetter/";
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--game", "quake3", "--master", closed},
         "the master server at " + closed + " did not answer"},
        {{"--game", "quake3", "--master", std::string(test::kUnresolvableHost) + ":27950"},
         std::string("cannot resolve the master server's name ") + test::kUnresolvableHost},
        {{"--game", "doom3", "--master", "127.0.0.1:" + std::to_string(foreign.Port())},
         "the master server at 127.0.0.1:" + std::to_string(foreign.Port()) +
             " sent a reply that is not a server list"},
        {{"--game", "etqw", "--url", notFound.ListUrl()},
         "the list server at " + notFound.ListUrl() + " answered with HTTP status 404"},
        {{"--game", "etqw", "--url", closedUrl},
         "cannot connect to the list server at " + closedUrl},
    };
    std::filesystem::create_directories(folder_);
    for (const char* list : {"Q3Servers.xml", "D3Servers.xml", "ETQWServers.xml"}) {
        std::ofstream(folder_ / list) << "<masterserver><server host=\"10.9.9.9\" port=\"1\"/>"
                                         "</masterserver>";
    }
    const auto modified = [&](const char* list) {
        return std::filesystem::last_write_time(folder_ / list);
    };
    const auto before = modified("Q3Servers.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Messages gather over the runs. Cleared here, they can be compared with a list of one,
        // which checks their number as well as the text.
        messages_.texts.clear();
        EXPECT_EQ(Run(c.args, 1), "");
        EXPECT_EQ(messages_.texts, std::vector<std::string>{c.says});
    }
    // Equal contents alone would not reveal a file that was saved again with the same text; the
    // unchanged write time does.
    EXPECT_EQ(modified("Q3Servers.xml"), before);
    for (const char* list : {"Q3Servers.xml", "D3Servers.xml", "ETQWServers.xml"}) {
        std::ifstream file(folder_ / list);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
                  "<masterserver><server host=\"10.9.9.9\" port=\"1\"/></masterserver>")
            << list;
    }
}

// A master that keeps sending is cut at the fetch's bounds; the line says what was kept, and
// the list is saved with it.
TEST_F(CliMaster, AFloodIsCutAndSaysWhatItKept) {
    lab::ServerFarm farm;
    // The service gets an empty list of servers, so the ones that arrive are made up by the flood.
    const std::size_t master = farm.AddService(std::make_unique<lab::Doom3MasterService>(
        lab::LabGame::Doom3, std::vector<lab::ListedServer>(), lab::MasterBehaviour::Flood));
    farm.Start();
    const std::string endpoint = "127.0.0.1:" + std::to_string(farm.PortOf(master));
    // Run has no way to pass fetch bounds, so this test calls RunMaster directly and has to name
    // the folder itself.
    const std::vector<std::string> args = {"--game", "doom3",      "--master",      endpoint,
                                           "--json", "--data-dir", folder_.string()};
    std::ostringstream out;
    // With 60 s allowed, the bound of 500 new records is met first; the second fetch turns this
    // round, with 2 s and room for 100000. Both return 0 because what came is kept.
    EXPECT_EQ(
        RunMaster(args, out, messages_, passwords_, countries_, settings_,
                  {.total = std::chrono::seconds(60), .maxNewRecords = 500, .quickFinish = {}}),
        0);
    EXPECT_EQ(nlohmann::json::parse(out.str())["added"].size(), 500u);
    EXPECT_EQ(messages_.texts,
              std::vector<std::string>{"the master server at " + endpoint +
                                       " sent at least 500 new servers; the fetch stopped there "
                                       "and keeps them"});

    messages_.texts.clear();
    std::ostringstream again;
    EXPECT_EQ(
        RunMaster(args, again, messages_, passwords_, countries_, settings_,
                  {.total = std::chrono::seconds(2), .maxNewRecords = 100000, .quickFinish = {}}),
        0);
    const auto json = nlohmann::json::parse(again.str());
    ASSERT_EQ(messages_.texts.size(), 1u);
    // How many servers arrive in 2 s varies, so the number expected in the message is read from
    // the JSON output.
    EXPECT_EQ(messages_.texts[0], "the master server at " + endpoint +
                                      " was still sending after 2 s; the fetch stopped there and "
                                      "keeps the " +
                                      std::to_string(json["added"].size()) +
                                      " new servers that came");
    // The total includes the 500 servers of the first fetch, which shows that a cut fetch was
    // saved and loaded again. With 1200 added it would be 1700.
    EXPECT_EQ(json["total"], 500 + json["added"].size());
}

TEST_F(CliMaster, UsageErrors) {
    // In order: no game, a URL for a game asked over UDP, a master for one fetched over HTTP, a
    // master without a port, an option without its value, an unknown option.
    const std::vector<std::string> cases[] = {
        {"--master", "127.0.0.1:27950"},
        {"--game", "quake3", "--url", "http://127.0.0.1/ipgetter/"},
        {"--game", "etqw", "--master", "127.0.0.1:27950"},
        {"--game", "quake3", "--master", "127.0.0.1"},
        {"--game", "quake3", "--master"},
        {"--game", "quake3", "--frobnicate"},
    };
    for (const auto& args : cases) {
        std::ostringstream out;
        // Not called through Run: the --data-dir it appends would follow the bare --master and
        // could be taken for its value.
        EXPECT_THROW(RunMaster(args, out, messages_, passwords_, countries_, settings_), UsageError)
            << testing::PrintToString(args);
    }
}

// Goes down the order of precedence: once a source is checked it is dropped or unset, so the next
// one decides. The option and TARNWICK_DATA_DIR are used as they stand, while the other two get
// further folders appended.
TEST(CliDataFolder, OptionThenEnvironmentThenUserDataLocation) {
    // setenv changes the whole process, so the old value is put back at the end for later tests.
    // The checks use EXPECT, so a failed one does not skip that step.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("TARNWICK_DATA_DIR", "/from/environment", 1);
    EXPECT_EQ(DataFolder(std::string("/from/option")), "/from/option");
    EXPECT_EQ(DataFolder(std::nullopt), "/from/environment");
    ::unsetenv("TARNWICK_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(DataFolder(std::nullopt), "/xdg/Corvane/Tarnwick");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(DataFolder(std::nullopt), "/home/player/.local/share/Corvane/Tarnwick");
    ::setenv("HOME", home.c_str(), 1);
}

} // namespace
} // namespace tarnwick::cli
