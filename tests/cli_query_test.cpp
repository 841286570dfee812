/*
 * Runs the query and country commands in process, with string streams standing in for the
 * terminal, and checks the exit status, the output and the thrown errors. The query tests that
 * need a live server start one on the loopback, either a UdpPeer whose lambda makes the reply or a
 * lab ServerFarm, and pass its port to Query, which calls RunQuery with a fixed country table.
 * UdpPeer also counts requests, so tests can check what was sent as well as what was printed. The
 * address parser, the text converters and the JSON array writer are called directly.
 */
#include "app/cli/address.h"
#include "app/cli/country_command.h"
#include "app/cli/display_text.h"
#include "app/cli/json_array_writer.h"
#include "app/cli/query_command.h"
#include "app/cli/usage_error.h"
#include "core/country/country_lookup.h"
#include "core/settings/memory_settings_store.h"
#include "core/settings/settings_layout.h"
#include "core/transport/icmp_pinger.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_room.h"
#include "tests/support/ipv6_loopback.h"
#include "tests/support/udp_peer.h"
#include "tests/support/unresolvable_host.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace tarnwick::cli {
namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// A country table that puts all of 127.0.0.0/8 in "xx".
const CountryLookup& LoopbackCountries() {
    // Built on the first call and shared from then on. The language makes this initialisation
    // thread-safe, which matters because the refresh mode test calls Query from two threads at
    // once.
    static const CountryLookup countries = [] {
        const std::uint8_t file[] = {1, 0, 0, 0, 0, 0, 0, 127, 255, 255, 255, 127, 'x', 'x', 0, 0};
        CountryLookup lookup;
        lookup.LoadCountryTableFromBytes(file);
        return lookup;
    }();
    return countries;
}

// One ping sample, so that a server's requests count its queries.
MemorySettingsStore OneSample() {
    MemorySettingsStore settings;
    WriteSetting(settings, kPingSamples, 1);
    return settings;
}

// The default settings are made afresh for each call that omits them. The temporary lives until
// the full expression with the call ends, so the reference stays valid throughout RunQuery.
CliRun Query(const std::vector<std::string>& args, const std::string& input = "",
             const SettingsStore& settings = OneSample()) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    // A UsageError is not caught here: it passes to the test, and no CliRun is returned.
    const int status = RunQuery(args, in, out, err, LoopbackCountries(), settings);
    return {status, out.str(), err.str()};
}

// The port must lie in 1 to 65535 and be plain digits, and "0000027960" is refused although its
// value is in range. An IPv6 host needs brackets, which are dropped from the result, and it comes
// back in its short lower-case form: "2001:DB8:0::7" gives "2001:db8::7".
TEST(CliAddress, ParsesHostAndPort) {
    const struct {
        const char* text;
        bool valid;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:27960", true, "127.0.0.1", 27960},
        {"example.org:1", true, "example.org", 1},
        {"host:65535", true, "host", 65535},
        {"host:65536", false, "", 0},
        {"host:0", false, "", 0},
        {"host:", false, "", 0},
        {":27960", false, "", 0},
        {"host", false, "", 0},
        {"host:27960x", false, "", 0},
        {"host:-1", false, "", 0},
        {"ho st:1", false, "", 0},
        {"a:b:1", false, "", 0},
        {"host:0000027960", false, "", 0},
        {"[::1]:27960", true, "::1", 27960},
        {"[2001:DB8:0::7]:1", true, "2001:db8::7", 1},
        {"[::1]", false, "", 0},
        {"::1:27960", false, "", 0}, // a bare IPv6 address has no port
        {"[host]:1", false, "", 0},
        {"[::1]:0", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto address = ParseAddress(c.text);
        // ASSERT stops at the first row that is wrongly accepted or refused. The host and port of
        // the refused rows are fillers and are not compared.
        ASSERT_EQ(address.has_value(), c.valid) << c.text;
        if (address) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}

TEST(CliDisplayText, Utf8StaysLatin1IsConvertedControlsAreReplaced) {
    EXPECT_EQ(ToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(ToUtf8("caf\xE9"), "caf\xC3\xA9");
    // Text that is not valid UTF-8 is read as Latin-1 byte by byte, so ED, A0 and 80 each become a
    // two-byte character.
    EXPECT_EQ(ToUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80"); // a surrogate is not UTF-8
    EXPECT_EQ(ToTerminalText("a\x1B[2Jb\n"), "a?[2Jb?");
    // C2 9B is one C1 control in UTF-8, so two bytes become a single "?". The literal is split
    // because a hex escape takes in all the hex digits that follow it: unsplit, "31" would join
    // \x9B.
    EXPECT_EQ(ToTerminalText("\xC2\x9B"
                             "31m"),
              "?31m");
    EXPECT_EQ(ToTerminalText("\x9B"), "?");
    // A message keeps the line feeds and tabs of its layout, and nothing else.
    EXPECT_EQ(ToTerminalMessage("a\n\tb\x1B[2J\r\x7F\x9B"), "a\n\tb?[2J???");
}

TEST(CliQuery, UsageErrorsNameTheProblem) {
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--game", "quake5", "127.0.0.1:1"}, "quake4, doom3, prey, quake3, etqw, et, warsow"},
        {{"--game"}, "game"},
        {{"127.0.0.1:1"}, "--game"},
        {{"--game", "quake3"}, "address"},
        {{"--game", "quake3", "127.0.0.1"}, "127.0.0.1"},
        {{"--game", "quake3", "--colour", "127.0.0.1:1"}, "--colour"},
    };
    for (const auto& c : cases) {
        // EXPECT_THROW would check the type alone. Catching the error here lets the row look for
        // its words in the message, and ADD_FAILURE lets the later rows run.
        try {
            Query(c.args);
            ADD_FAILURE() << "no usage error for " << testing::PrintToString(c.args);
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos)
                << error.what();
        }
    }
}

// A server on ::1, named as the address text forms write it.
TEST(CliQuery, AServerOnIPv6) {
    SKIP_WITHOUT_IPV6();
    lab::ServerFarm farm("::1");
    const lab::SimServer server = lab::GenerateServer(lab::LabGame::Quake3, 5, 0);
    farm.Add(server);
    farm.Start();
    // The farm supplies the port, so the expected address is built from it and then compared with
    // the farm's own spelling, the JSON and the command's argument.
    const std::string address = "[::1]:" + std::to_string(farm.PortOf(0));
    EXPECT_EQ(farm.AddressOf(0), address);
    const CliRun run = Query({"--game", "quake3", "--json", address});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["server"], address);
    EXPECT_EQ(json[0]["info"]["mapname"], server.Info("mapname"));
    EXPECT_LT(json[0]["ping"].get<int>(), 9999);
}

// The first line is a good address, yet the bad second line makes the whole run a usage error
// instead of being passed over.
TEST(CliQuery, MalformedAddressFromStandardInputIsAUsageError) {
    EXPECT_THROW(Query({"--game", "et", "-"}, "127.0.0.1:27960\nnot an address\n"), UsageError);
}

TEST(CliQuery, ReadableLinesAndExitStatus) {
    test::UdpPeer answering([](const std::string&) {
        return std::string("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\^1Red^7Name\\mapname\\"
                           "q3dm6\\g_gametype\\4\\sv_maxclients\\12\n5 30 \"a\"\n1 0 \"b\"\n");
    });
    // The colour codes ^1 and ^7 are gone from the name, and game type 4 reads as CTF. Of the two
    // players, the one with ping 30 and the one with ping 0 are counted apart, which gives "1+1 /
    // 12".
    const CliRun one = Query({"--game", "quake3", "127.0.0.1:" + std::to_string(answering.Port())});
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("RedName  q3dm6  CTF  1+1 / 12"), std::string::npos) << one.out;

    // Standard input may end its lines with CR LF or LF. One server answers and the other name
    // does not resolve, and that single failure is enough for status 1, while the failed server
    // still gets its line on standard output.
    const CliRun mixed =
        Query({"--game", "quake3", "-"}, "127.0.0.1:" + std::to_string(answering.Port()) + "\r\n" +
                                             test::kUnresolvableHost + ":27960\n");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.out.find(std::string(test::kUnresolvableHost) + ":27960  cannot resolve"),
              std::string::npos)
        << mixed.out;
}

TEST(CliQuery, AnEngineThatCannotRunSaysWhyInOneLineAndExitsWithOne) {
    // Served from this process, so that the child starts no thread of its own.
    test::UdpPeer answering([](const std::string&) {
        return std::string("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\a\n");
    });
    const std::vector<std::string> args = {"--game", "quake3",
                                           "127.0.0.1:" + std::to_string(answering.Port())};
    CHILD_VALUES_OR_SKIP(values, [&args] {
        // With descriptors to spare first, for the sanitizers' own.
        const CliRun spare = Query(args);
        // With no room for another descriptor the query cannot set up its wait. The returned limit
        // is put back right after the run, before the expected line is built.
        const rlimit limit = test::LeaveRoomFor(0);
        const CliRun run = Query(args);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // The reason is taken from the system's own message for EMFILE, so the comparison does not
        // depend on how the platform words it.
        const std::string line = "tarnwick-cli: Unable to query the servers: cannot wait for the "
                                 "servers' replies (" +
                                 std::generic_category().message(EMFILE) + ")\n";
        // What comes back from the child is a list of ints, so the texts are compared here and
        // returned as 1 or 0.
        return std::vector<int>{spare.status, run.status, run.out.empty() ? 1 : 0,
                                run.err == line ? 1 : 0};
    });
    // The checks below index four values, so a shorter list must stop the test here.
    ASSERT_EQ(values.size(), 4U);
    EXPECT_EQ(values[0], kExitAllAnswered);
    EXPECT_EQ(values[1], kExitSomeSilent);
    EXPECT_EQ(values[2], 1) << "no line for a server that was never asked";
    EXPECT_EQ(values[3], 1) << "one line on standard error says what failed and why";
    EXPECT_EQ(answering.Requests(), 1) << "only the query with descriptors to spare was sent";
}

TEST(CliQuery, JsonHoldsEveryPairAndPlayer) {
    test::UdpPeer answering([](const std::string& request) -> std::optional<std::string> {
        // The explicit length 11 is the four FF bytes plus the seven letters of "getinfo". Other
        // requests get no reply, so status 0 below shows that this game was asked with getinfo.
        if (request != std::string("\xFF\xFF\xFF\xFFgetinfo", 11)) {
            return std::nullopt;
        }
        return std::string("\xFF\xFF\xFF\xFFinfoResponse\n\\sv_hostname\\caf\xE9\\sv_maxclients\\8"
                           "\n3 40 \"^2p\"\n");
    });
    const CliRun run =
        Query({"--json", "--game", "warsow", "127.0.0.1:" + std::to_string(answering.Port())});
    EXPECT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json.size(), 1u);
    const auto& server = json[0];
    EXPECT_EQ(server["server"], "127.0.0.1:" + std::to_string(answering.Port()));
    EXPECT_EQ(server["answered"], true);
    EXPECT_EQ(server["bots"], 0);
    EXPECT_GE(server["ping"].get<int>(), 0);
    // The server sent the Latin-1 byte E9. JSON text has to be UTF-8, so it arrives as C3 A9.
    EXPECT_EQ(server["info"]["sv_hostname"], "caf\xC3\xA9");
    // The reply holds no fs_game, nationality or players key. The command adds them: the game's
    // folder, the country from the loopback table, and "1 / 8" from one player line and
    // sv_maxclients 8.
    EXPECT_EQ(server["info"]["fs_game"], "basewsw");
    EXPECT_EQ(server["info"]["nationality"], "xx");
    EXPECT_EQ(server["info"]["players"], "1 / 8");
    ASSERT_EQ(server["players"].size(), 1u);
    EXPECT_EQ(server["players"][0]["name"], "p");
    // The score is a JSON string, unlike ping and bots, which are numbers. A comparison with the
    // number 3 would fail.
    EXPECT_EQ(server["players"][0]["score"], "3");
}

TEST(CliQuery, FollowsTheRefreshModeOfTheSettings) {
    // A silent server: the fast mode asks it again after a second, the other mode once.
    const struct {
        const char* what;
        bool fast;
        int requests;
    } cases[] = {{"fast", true, 2}, {"one at a time", false, 1}};
    std::vector<std::unique_ptr<test::UdpPeer>> peers;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // One peer for each case keeps the request counts apart while both queries run together.
        peers.push_back(std::make_unique<test::UdpPeer>(
            [](const std::string&) -> std::optional<std::string> { return std::nullopt; }));
    }
    // Sized before the threads start, so that each thread writes its own element and the vector
    // never moves under them.
    std::vector<CliRun> results(std::size(cases));
    std::vector<std::jthread> runs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string address = "127.0.0.1:" + std::to_string(peers[i]->Port());
        // The index and address are copied because both change or end with the loop's pass. The
        // rest is captured by reference and outlives the threads.
        runs.emplace_back([&, i, address] {
            MemorySettingsStore settings;
            WriteFlag(settings, kFastRefresh, cases[i].fast);
            WriteSetting(settings, kQueryServerCount, 1);
            results[i] = Query({"--game", "quake3", address}, "", settings);
        });
    }
    // Destroying a jthread joins it. Both runs have therefore ended before their results and the
    // request counts are read.
    runs.clear();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(peers[i]->Requests(), cases[i].requests) << cases[i].what;
        EXPECT_EQ(results[i].status, kExitSomeSilent) << cases[i].what;
    }
}

TEST(CliQuery, IcmpIsTheCommandsChoiceNotTheSettings) {
    // Without the right to send echoes the cases that expect one could not pass, so the test is
    // skipped.
    if (!IcmpPinger().IsLoaded()) {
        GTEST_SKIP() << "this user may not send ICMP echoes";
    }
    // The server takes 300 ms to answer; the kernel answers an echo at once.
    test::UdpPeer slow([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return std::string("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\slow\n");
    });
    const std::string address = "127.0.0.1:" + std::to_string(slow.Port());
    const struct {
        bool icmpOption;
        bool icmpSetting;
        bool echo;
    } cases[] = {{true, false, true}, {true, true, true}, {false, true, false}};
    // An echo must come in under 250 ms and the server's own answer at 290 ms or more, which
    // leaves room on both sides for a busy machine. The last row turns the setting on without the
    // option and still expects the slow figure.
    for (const auto& c : cases) {
        MemorySettingsStore settings;
        WriteFlag(settings, kUseICMPPing, c.icmpSetting);
        std::vector<std::string> args{"--json", "--game", "quake3", address};
        if (c.icmpOption) {
            args.push_back("--icmp");
        }
        const CliRun run = Query(args, "", settings);
        ASSERT_EQ(run.status, 0) << run.out;
        const int ping = nlohmann::json::parse(run.out)[0]["ping"].get<int>();
        if (c.echo) {
            EXPECT_LT(ping, 250) << "option " << c.icmpOption << ", setting " << c.icmpSetting;
        } else {
            EXPECT_GE(ping, 290) << "option " << c.icmpOption << ", setting " << c.icmpSetting;
        }
    }
}

TEST(CliJson, ArrayWrittenOneElementAtATimeLooksLikeTheWholeArray) {
    using nlohmann::ordered_json;
    // ordered_json keeps keys in the order they were added, so the two texts can be compared
    // exactly.
    const ordered_json cases[] = {
        ordered_json::array(),
        ordered_json::array({1}),
        ordered_json::array({ordered_json::object(), ordered_json::array()}),
        ordered_json::array({{{"server", "a\nb"}, {"players", ordered_json::array({{{"n", 1}}})}},
                             {{"info", ordered_json::object()}, {"ping", 9999}}}),
    };
    for (const ordered_json& array : cases) {
        std::ostringstream out;
        JsonArrayWriter writer(out);
        for (const ordered_json& element : array) {
            writer.Add(element);
        }
        // For the empty array Add is not called, so Finish alone has to produce "[]" and the line
        // feed.
        writer.Finish();
        EXPECT_EQ(out.str(), array.dump(2) + "\n");
    }
}

// What a terminal would act on never leaves the JSON raw: C0 controls, DEL and the C1 controls
// (in UTF-8 text and as Latin-1 bytes) are all \u escapes.
TEST(CliQuery, JsonEscapesEveryControlCharacter) {
    test::UdpPeer answering([](const std::string&) {
        return std::string("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\a\x1B]0;t\x07\x7F\x9B"
                           "31mb\\sv_maxclients\\8\n0 5 \"\xC2\x9B"
                           "2J\x7F\"\n");
    });
    const CliRun run =
        Query({"--json", "--game", "quake3", "127.0.0.1:" + std::to_string(answering.Port())});
    EXPECT_NE(run.out.find("\"a\\u001b]0;t\\u0007\\u007f\\u009b31mb\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"\\u009b2J\\u007f\""), std::string::npos) << run.out;
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(run.out[i]);
        // In UTF-8 a C1 control is C2 followed by 80 to 9F, while C2 A0 and above are printable.
        // The bound on i is tested before the next byte is read.
        const bool c1 = byte == 0xC2 && i + 1 < run.out.size() &&
                        static_cast<unsigned char>(run.out[i + 1]) < 0xA0;
        // A raw line feed is allowed because the JSON's layout uses it.
        EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) << "at " << i;
    }
    const auto json = nlohmann::json::parse(run.out);
    // Parsing turns the escapes back into the characters, so escaping has lost nothing of the
    // name.
    EXPECT_EQ(json[0]["players"][0]["name"], "\xC2\x9B"
                                             "2J\x7F");
}

TEST(CliCountry, OneLinePerAddress) {
    std::ostringstream out;
    EXPECT_EQ(RunCountry({"127.1.2.3", "10.0.0.1", "localhost"}, LoopbackCountries(), out), 0);
    EXPECT_EQ(out.str(), "127.1.2.3 xx\n10.0.0.1 \"\"\nlocalhost \"\"\n");
    EXPECT_THROW(RunCountry({}, LoopbackCountries(), out), UsageError);
}

} // namespace
} // namespace tarnwick::cli
