// The rank of "the best server for me": who is left out, the order of the rest, and the reasons
// shown with it.

#include "core/document/best_server.h"
#include "core/games/game_definition.h"
#include "core/servers/create_server.h"
#include "core/servers/game_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace tarnwick {
namespace {

// A joinable server: answered, room left, no password, installed.
ServerStanding Open(std::string key, int ping, int humans, int maxPlayers = 16) {
    // The fields not set here keep their defaults, which the tests rely on to mean installed, no
    // password, no bots and no loss. The key serves as the name too, read back from the standing
    // because the parameter has been moved from.
    ServerStanding standing;
    standing.addressKey = std::move(key);
    standing.name = standing.addressKey;
    standing.ping = ping;
    standing.humans = humans;
    standing.maxPlayers = maxPlayers;
    return standing;
}

// RankStandings returns indices into its argument, best first, and leaves out what cannot be
// joined. Turning them into keys lets a test compare a whole order at once.
std::vector<std::string> RankedKeys(const std::vector<ServerStanding>& standings) {
    std::vector<std::string> keys;
    for (std::size_t i : RankStandings(standings)) {
        keys.push_back(standings[i].addressKey);
    }
    return keys;
}

// Each case differs from one joinable server in a single respect, so an unexpected result points
// at the field that caused it.
TEST(BestServer, LeavesOutWhatCannotBeJoined) {
    struct Case {
        const char* what;
        ServerStanding standing;
        BestExclusion expected;
    };
    auto with = [](auto change) {
        ServerStanding standing = Open("a", 30, 4);
        change(standing);
        return standing;
    };
    const Case cases[] = {
        {"joinable", Open("a", 30, 4), BestExclusion::None},
        {"silent", with([](auto& s) { s.ping = 9999; }), BestExclusion::Silent},
        {"full of humans", with([](auto& s) { s.humans = 16; }), BestExclusion::Full},
        {"full with bots is not full", with([](auto& s) {
             // 12 humans and 4 bots make 16 of 16, yet the server is not full: bots give way to
             // humans.
             s.humans = 12;
             s.bots = 4;
         }),
         BestExclusion::None},
        {"maximum unknown", with([](auto& s) { s.maxPlayers = 0; }), BestExclusion::None},
        {"password unknown", with([](auto& s) { s.passworded = true; }),
         BestExclusion::NeedsPassword},
        {"password stored", with([](auto& s) {
             s.passworded = true;
             s.passwordStored = true;
         }),
         BestExclusion::None},
        {"no installation", with([](auto& s) { s.installed = false; }),
         BestExclusion::NotInstalled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExclusionOf(c.standing), c.expected) << c.what;
    }
    // The same standings are ranked together, each under its description as key, so the result
    // names the cases that survive.
    std::vector<ServerStanding> all;
    for (const Case& c : cases) {
        all.push_back(c.standing);
        all.back().addressKey = c.what;
    }
    // All four have a ping of 30. The one with 12 humans leads; "joinable" and "password stored"
    // tie on 4 humans and 12 free slots and fall back to key order; an unknown maximum offers no
    // known free slots and comes last.
    EXPECT_EQ(RankedKeys(all), (std::vector<std::string>{"full with bots is not full", "joinable",
                                                         "password stored", "maximum unknown"}));
}

// The cases go down the criteria in turn, each pair being equal in the earlier ones: humans
// present under 150 ms, ping band with loss added, number of humans, free slots, exact ping,
// address.
TEST(BestServer, OrdersTheRest) {
    auto lossy = [](ServerStanding standing, double loss) {
        standing.loss = loss;
        return standing;
    };
    auto botsOnly = [](ServerStanding standing, int bots) {
        standing.bots = bots;
        return standing;
    };
    struct Case {
        const char* what;
        std::vector<ServerStanding> standings;
        std::vector<std::string> expected;
    };
    // Pings in one band count as equal at first: 21 and 35 ms share a band, so 9 humans beat 2.
    // Loss can push a server out of its band: 20 ms with 0.4 lost ranks behind a clean 50 ms.
    const Case cases[] = {
        {"humans beat an empty server at any ping under 150 ms",
         {Open("empty", 5, 0), Open("humans", 149, 1)},
         {"humans", "empty"}},
        {"at 150 ms and over, ping decides again",
         {Open("far", 180, 6), Open("empty", 5, 0)},
         {"empty", "far"}},
        {"bots are not humans",
         {botsOnly(Open("bots", 10, 0), 8), Open("human", 90, 1)},
         {"human", "bots"}},
        {"low ping first", {Open("b", 80, 4), Open("a", 20, 4)}, {"a", "b"}},
        {"loss costs like ping",
         {lossy(Open("lossy", 20, 4), 0.4), Open("clean", 50, 4)},
         {"clean", "lossy"}},
        {"within a band more humans win",
         {Open("few", 21, 2), Open("many", 35, 9)},
         {"many", "few"}},
        {"then free slots",
         {Open("tight", 24, 5, 6), Open("roomy", 26, 5, 20)},
         {"roomy", "tight"}},
        {"then the ping, then the address",
         {Open("z", 24, 5), Open("y", 22, 5), Open("x", 24, 5)},
         {"y", "x", "z"}},
        {"two empty servers by ping", {Open("e2", 60, 0), Open("e1", 30, 0)}, {"e1", "e2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RankedKeys(c.standings), c.expected) << c.what;
        // The same records in the reverse order rank the same.
        std::vector<ServerStanding> reversed(c.standings.rbegin(), c.standings.rend());
        // The address is the last tie-break, so the order must not depend on how the records came
        // in.
        EXPECT_EQ(RankedKeys(reversed), c.expected) << c.what << " (reversed)";
    }
}

// Parts that are zero or unknown are left out, and a count of one takes the singular.
TEST(BestServer, Reasons) {
    ServerStanding standing = Open("a", 24, 7, 10);
    EXPECT_EQ(BestReasons(standing), "24 ms, 7 humans, 3 free slots");
    standing.humans = 1;
    standing.bots = 1;
    standing.maxPlayers = 2;
    standing.loss = 0.2;
    // Two places less one human leave one free slot; the bot takes none. The loss of 0.2 is shown
    // as a percentage.
    EXPECT_EQ(BestReasons(standing), "24 ms, 20 % loss, 1 human, 1 bot, 1 free slot");
    standing.maxPlayers = 0;
    standing.loss = 0;
    EXPECT_EQ(BestReasons(standing), "24 ms, 1 human, 1 bot");
}

TEST(BestServer, RanksRecords) {
    GameDefinition game(GAME_QUAKE3, nullptr, "");
    Installations installations = Installations::WithDefault({"", "", ""});
    // Only protocol 68 has a program of its own; the default one is empty, so a server of protocol
    // 71 counts as not installed.
    installations.Set("68", {"quake3", "/opt/q3", ""});
    game.SetInstallations(installations);

    std::vector<std::unique_ptr<GameServer>> records;
    auto add = [&records](int last, int ping, int humans, int bots, const char* protocol,
                          const char* needPass = "0") {
        records.push_back(CreateServer(GAME_QUAKE3, "192.0.2." + std::to_string(last), 27960));
        GameServer& server = *records.back();
        server.ping = ping;
        server.info.SetAt("sv_hostname", "server " + std::to_string(last));
        server.info.SetAt("sv_maxclients", "8");
        server.info.SetAt("protocol", protocol);
        server.info.SetAt("g_needpass", needPass);
        // The player list holds humans and bots together, so the humans are its size less
        // server.bots.
        server.players.resize(static_cast<std::size_t>(humans + bots));
        server.bots = bots;
    };
    add(1, 40, 0, 4, "68");
    add(2, 60, 3, 0, "68");
    add(3, 20, 5, 0, "71");      // no program for this version
    add(4, 15, 5, 0, "68", "1"); // no password stored
    add(5, 30, 8, 0, "68");      // full
    add(6, 9999, 0, 0, "68");    // silent
    add(7, 70, 3, 0, "68", "1");
    records.back()->password = "secret";

    std::vector<GameServer*> shown;
    for (const auto& record : records) {
        shown.push_back(record.get());
    }
    // Records 3 to 6 drop out for version, password, fullness and silence. Servers 2 and 7 have 3
    // humans each and go by ping, 60 before 70 ms; server 1 is faster at 40 ms but holds only
    // bots. The index in records is one less than the server's number.
    const std::vector<RankedServer> ranked = RankServers(shown, game);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].server, records[1].get());
    EXPECT_EQ(ranked[1].server, records[6].get());
    EXPECT_EQ(ranked[2].server, records[0].get());
    EXPECT_EQ(ranked[0].standing.name, "server 2");
    EXPECT_EQ(BestReasons(ranked[0].standing), "60 ms, 3 humans, 5 free slots");
    EXPECT_EQ(BestReasons(ranked[2].standing), "40 ms, 0 humans, 4 bots, 8 free slots");

    // The usual program counts for every version once the game is installed.
    installations.Set("<default>", {"quake3", "/opt/q3", ""});
    game.SetInstallations(installations);
    // A default program alone changes nothing until the game is marked as installed.
    EXPECT_EQ(RankServers(shown, game).size(), 3u) << "the game is not installed";
    game.SetInstalled(true);
    const std::vector<RankedServer> installed = RankServers(shown, game);
    ASSERT_EQ(installed.size(), 4u);
    // Server 3 (protocol 71, 20 ms, 5 humans) is now joinable and takes the lead.
    EXPECT_EQ(installed[0].server, records[2].get());

    // The samples a refresh lost count against a server.
    game.SetInstalled(false);
    // One of three samples lost gives a loss of 1/3. The ping stays at 60 ms, but the loss puts
    // this server behind the clean one at 70 ms.
    records[1]->pingSamples = {.sent = 3, .lost = 1, .min = 58, .max = 64};
    const std::vector<RankedServer> lossy = RankServers(shown, game);
    ASSERT_EQ(lossy.size(), 3u);
    EXPECT_EQ(lossy[0].server, records[6].get());
    EXPECT_EQ(lossy[1].server, records[1].get());
    EXPECT_DOUBLE_EQ(lossy[1].standing.loss, 1.0 / 3);
    EXPECT_EQ(BestReasons(lossy[1].standing), "60 ms, 33 % loss, 3 humans, 5 free slots");
}

} // namespace
} // namespace tarnwick
