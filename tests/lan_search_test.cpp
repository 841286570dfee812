// The search of the local network: each game's probe and usual ports, where the probe goes
// (named addresses or the interfaces), and a search answered by the lab's servers on loopback.
// The search over a real broadcast runs in a network namespace of its own
// (lan_namespace_test.sh).
#include "core/lan/lan_discovery.h"
#include "core/lan/lan_probe.h"
#include "core/lan/lan_targets.h"
#include "core/servers/create_server.h"
#include "lab/server_farm.h"
#include "tests/support/ipv6_loopback.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// Ports are compared as ordered lists, so a port added, dropped or moved in LanProbeFor fails the
// row of that game.
TEST(LanProbe, EachGameAsksWithItsOwnRequestOnItsUsualPorts) {
    const struct {
        GameId game;
        std::vector<std::uint16_t> ports;
        bool ipv6;
    } cases[] = {
        {GAME_QUAKE4, {28004, 28005, 28006, 28007}, false},
        {GAME_DOOM3, {27666, 27667, 27668, 27669}, false},
        {GAME_PREY, {27719, 27720, 27721, 27722}, false},
        {GAME_QUAKE3, {27960, 27961, 27962, 27963, 27970}, true},
        {GAME_ETQW, {27733, 27734, 27735, 27736, 26733}, false},
        {GAME_ET, {27960, 27961, 27962, 27963}, true},
        {GAME_WARSOW, {44400, 44401, 44402, 44403}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(GameInfoOf(c.game).displayName));
        const LanProbe probe = LanProbeFor(c.game);
        // The expected request is taken from a server object with no host and port 0 instead of
        // being spelled out here, so the probe and the ordinary query cannot drift apart.
        EXPECT_EQ(probe.request, CreateServer(c.game, "", 0)->GetRequest());
        EXPECT_EQ(probe.ports, c.ports);
        EXPECT_EQ(probe.ipv6, c.ipv6);
    }
}

TEST(LanProbe, AnAnswerIsTheGamesQueryReplyAndNothingElse) {
    EXPECT_TRUE(IsLanAnswer(GAME_QUAKE3, "\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\a\n"));
    EXPECT_FALSE(IsLanAnswer(GAME_QUAKE3, "\xFF\xFF\xFF\xFFprint\nhello"));
    EXPECT_FALSE(IsLanAnswer(GAME_QUAKE3, ""));
    // The explicit length keeps the closing null byte: 2 header bytes, 12 letters and the null
    // make 15. Built from the literal alone, the string would end before the null.
    EXPECT_TRUE(IsLanAnswer(GAME_DOOM3, std::string("\xFF\xFFinfoResponse\0", 15)));
    EXPECT_FALSE(IsLanAnswer(GAME_DOOM3, "\xFF\xFF\xFF\xFFstatusResponse\n"));
}

// The probe for this game has four ports, so an address without a port becomes four targets, while
// one with a port stays a single target. A repeated entry is dropped. A host name, port 0, a port
// that is no number or is above 65535, and an IPv4 address in brackets are handed back unchanged
// in rejected.
TEST(LanTargets, NamedAddressesTakeTheUsualPortsOrTheirOwn) {
    const LanProbe probe = LanProbeFor(GAME_ET);
    const struct {
        std::vector<std::string> named;
        std::vector<std::string> sent;
        std::vector<std::string> rejected;
    } cases[] = {
        {{"192.168.1.255"},
         {"192.168.1.255:27960", "192.168.1.255:27961", "192.168.1.255:27962",
          "192.168.1.255:27963"},
         {}},
        {{"127.0.0.1:40000", "127.0.0.1:40000", "[::1]:40001"},
         {"127.0.0.1:40000", "[::1]:40001"},
         {}},
        {{"::1"}, {"[::1]:27960", "[::1]:27961", "[::1]:27962", "[::1]:27963"}, {}},
        {{"lan.example", "10.0.0.255:0", "10.0.0.255:x", "[10.0.0.1]:5", "10.0.0.255:65536"},
         {},
         {"lan.example", "10.0.0.255:0", "10.0.0.255:x", "[10.0.0.1]:5", "10.0.0.255:65536"}},
    };
    for (const auto& c : cases) {
        const LanTargets targets = LanTargetsFor(probe, c.named);
        std::vector<std::string> sent;
        for (const SocketAddress& address : targets.addresses) {
            sent.push_back(address.Text());
        }
        // Both lists are compared in order: targets follow the order of the named addresses, then
        // that of the probe's ports.
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(targets.rejected, c.rejected);
    }
    // Commas, spaces, tabs and line ends all separate, and a run of them makes no empty entry.
    EXPECT_EQ(SplitLanAddresses(" 10.0.0.255,10.1.0.255 ,\t[::1]:5\n"),
              (std::vector<std::string>{"10.0.0.255", "10.1.0.255", "[::1]:5"}));
    EXPECT_TRUE(SplitLanAddresses(" , ").empty());
}

TEST(LanTargets, TheInterfacesGiveBroadcastAddressesAndTheAllNodesGroupNeverLoopback) {
    // Whatever this machine's interfaces are: only broadcast addresses at the usual ports, and
    // the all-nodes group only for a game found over IPv6.
    for (const GameId game : {GAME_QUAKE3, GAME_DOOM3}) {
        const LanProbe probe = LanProbeFor(game);
        // An empty list of names is what makes LanTargetsFor turn to the interfaces.
        const LanTargets targets = LanTargetsFor(probe, {});
        EXPECT_TRUE(targets.rejected.empty());
        for (const SocketAddress& address : targets.addresses) {
            SCOPED_TRACE(address.Text());
            if (const std::optional<sockaddr_in> ipv4 = address.IPv4()) {
                EXPECT_NE(ntohl(ipv4->sin_addr.s_addr) >> 24, 127U) << "no loopback";
                EXPECT_NE(std::find(probe.ports.begin(), probe.ports.end(), ntohs(ipv4->sin_port)),
                          probe.ports.end());
            } else {
                ASSERT_TRUE(probe.ipv6);
                EXPECT_EQ(address.Text().rfind("[ff02::1]:", 0), 0U);
                // A link-local group such as ff02::1 exists on every link, so the scope id has to
                // name the interface to send through; 0 names none.
                EXPECT_NE(address.IPv6()->sin6_scope_id, 0U);
            }
        }
    }
    // A default-built probe yields no targets even for a valid address.
    EXPECT_TRUE(LanTargetsFor(LanProbe{}, {"127.0.0.1"}).addresses.empty());
}

// Keeps the order and the repeats of the indices, so a test can aim twice at one server. The host
// must be a numeric address, as the parsed result is dereferenced at once.
std::vector<SocketAddress> Targets(const std::string& host, const lab::ServerFarm& farm,
                                   std::initializer_list<std::size_t> servers) {
    std::vector<SocketAddress> targets;
    for (const std::size_t i : servers) {
        targets.push_back(*SocketAddress::FromNumericHost(host, farm.PortOf(i)));
    }
    return targets;
}

// Of the five servers, 0 and 3 answer properly, 1 stays silent, 2 answers with a wrong header and
// 4 speaks another protocol, so two are expected.
TEST(LanSearch, GathersEachAnsweringServerOnceAndNothingElse) {
    lab::ServerFarm farm;
    for (int i = 0; i < 4; ++i) {
        farm.Add(lab::GenerateServer(lab::LabGame::Quake3, 5, i));
    }
    farm.Add(lab::GenerateServer(lab::LabGame::Doom3, 5, 4)); // another family's server
    farm.Start();
    farm.SetBehaviour(1, lab::Behaviour::Silent);
    farm.SetBehaviour(2, lab::Behaviour::WrongHeader);
    // Server 3 is asked twice (as a broadcast and a direct address may reach one server).
    const std::vector<SocketAddress> targets = Targets("127.0.0.1", farm, {0, 1, 2, 3, 3, 4});

    const auto started = std::chrono::steady_clock::now();
    const LanSearch search = SearchLan(GAME_QUAKE3, targets, 400ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms) << "late answers are waited for";
    // The repeated target counts as a sent probe: indices 0, 1, 2, 3, 3, 4 make six. Duplicates
    // are merged among the answers, not among the targets.
    EXPECT_EQ(search.sent, 6);
    EXPECT_EQ(search.refused, 0);
    std::vector<LanServer> expected = {{"127.0.0.1", farm.PortOf(0)},
                                       {"127.0.0.1", farm.PortOf(3)}};
    std::vector<LanServer> found = search.servers;
    // Answers may arrive in any order, so both lists are sorted first. The port is enough as a key
    // because the servers share one host.
    const auto byPort = [](const LanServer& a, const LanServer& b) { return a.port < b.port; };
    std::sort(found.begin(), found.end(), byPort);
    std::sort(expected.begin(), expected.end(), byPort);
    EXPECT_EQ(found, expected);
    // The count proves that the probe reached server 4, so its absence from the result is not due
    // to a missing request.
    EXPECT_EQ(farm.RequestCount(4), 1) << "the Doom 3 server heard the probe and kept quiet";
}

TEST(LanSearch, FindsAServerOnTheIPv6LoopbackAndStopsWhenCancelled) {
    SKIP_WITHOUT_IPV6();
    lab::ServerFarm farm("::1");
    farm.Add(lab::GenerateServer(lab::LabGame::Warsow, 6, 0));
    farm.Start();
    const LanSearch search = SearchLan(GAME_WARSOW, Targets("::1", farm, {0}), 300ms);
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(search.servers.size(), 1U);
    EXPECT_EQ(search.servers[0], (LanServer{"::1", farm.PortOf(0)}));

    // The flag is set before the search starts. Returning within 5 s of a 10 s wait shows that it
    // cuts the wait short.
    const std::atomic<bool> cancel{true};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(SearchLan(GAME_WARSOW, Targets("::1", farm, {0}), 10s, &cancel).servers.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

} // namespace
} // namespace tarnwick
