/*
 * Checks how the Quake 3, ET and Warsow server records recognise a reply datagram and turn it into
 * named pairs, player entries and a bot count. Feed() stands in for the network: it resets the
 * record, sets the ping, checks the header and parses, after which a test reads the record back.
 * Player-line tests call ParsePlayerLine() directly. A record keeps its pairs from one reply to
 * the next while players and bots start again, so independent cases build their own record.
 */
#include "core/servers/et_server.h"
#include "core/servers/quake3_server.h"
#include "core/servers/warsow_server.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

const std::string kHeader = "\xFF\xFF\xFF\xFFstatusResponse\n";

// Runs the protocol half of a query over a datagram, as Query() does after the receive.
void Feed(GameServer& server, const std::string& datagram, int ping = 42) {
    // Must come before the ping is set: it puts ping back to 9999 and empties the players and bots
    // of an earlier reply.
    server.BeginQuery();
    server.ping = ping;
    // A failed ASSERT leaves this helper but not the test that called it, whose expectations then
    // run on a record that was reset and not parsed.
    ASSERT_TRUE(server.IsResponse(datagram));
    server.ParseResponse(datagram);
}

TEST(Quake3Protocol, RequestAndHeaderBytes) {
    Quake3Server q3("127.0.0.1", 27960);
    EXPECT_EQ(q3.GetRequest(), std::string("\xFF\xFF\xFF\xFFgetstatus", 13));
    EXPECT_TRUE(q3.IsResponse(kHeader));
    // These 18 bytes are the header without its line feed, and they are enough; at 17 the last
    // letter is missing.
    EXPECT_TRUE(q3.IsResponse(kHeader.substr(0, 18)));
    EXPECT_FALSE(q3.IsResponse(kHeader.substr(0, 17)));
    EXPECT_FALSE(q3.IsResponse("\xFF\xFF\xFF\xFFstatusresponse\n"));
    EXPECT_FALSE(q3.IsResponse("\xFF\xFF\xFF\xFEstatusResponse\n"));
    EXPECT_FALSE(q3.IsResponse(""));

    WarsowServer warsow("127.0.0.1", 44400);
    EXPECT_EQ(warsow.GetRequest(), std::string("\xFF\xFF\xFF\xFFgetinfo", 11));
    EXPECT_TRUE(warsow.IsResponse("\xFF\xFF\xFF\xFFinfoResponse"));
    EXPECT_FALSE(warsow.IsResponse("\xFF\xFF\xFF\xFFinfoRespons"));
    EXPECT_FALSE(warsow.IsResponse(kHeader));
}

TEST(Quake3Protocol, NewRecordHoldsOnlyItsOwnPairs) {
    Quake3Server server("192.0.2.1", 27960, "de");
    EXPECT_EQ(server.ping, 9999);
    // Exactly these three pairs: a players text or a default mod put in at construction would
    // raise the count.
    EXPECT_EQ(server.info.GetCount(), 3);
    EXPECT_EQ(server.info.Get("ping", ""), "9999");
    EXPECT_EQ(server.info.Get("nationality", ""), "de");
    EXPECT_EQ(server.info.Get("server", ""), "192.0.2.1:27960");
}

TEST(Quake3Protocol, CapturedFreeForAllWithBots) {
    Quake3Server server("127.0.0.1", 27960);
    Feed(server, test::ReadCapture("oa-ffa--getstatus.bin"), 12);
    EXPECT_EQ(server.GetName(), "Tarnwick FFA");
    EXPECT_EQ(server.GetMap(), "oa_dm1");
    EXPECT_EQ(server.GetGameType(), "FFA");
    EXPECT_EQ(server.GetMod(), "baseoa");
    EXPECT_EQ(server.info.Get("game", ""), "baseq3");
    EXPECT_EQ(server.info.Get("ping", ""), "12");
    EXPECT_EQ(server.info.Get("com_protocol", ""), "71");
    EXPECT_EQ(server.info.Get("g_timestamp", ""), "2026-12-15 06:14:08");
    ASSERT_EQ(server.GetPlayerCount(), 3);
    EXPECT_EQ(server.bots, 3);
    EXPECT_EQ(server.players[1].Get("name", ""), "Grism");
    EXPECT_EQ(server.players[1].Get("score", ""), "5");
    EXPECT_EQ(server.players[1].Get("bot", ""), "1");
    EXPECT_EQ(server.info.Get("players", ""), "0+3 / 8");
}

TEST(Quake3Protocol, CapturedLockedCtfAndColouredNames) {
    Quake3Server locked("127.0.0.1", 27961);
    Feed(locked, test::ReadCapture("oa-locked-ctf--getstatus.bin"));
    EXPECT_EQ(locked.info.Get("g_needpass", ""), "1");
    EXPECT_EQ(locked.GetGameType(), "CTF");
    EXPECT_EQ(locked.GetName().find('^'), std::string::npos);

    Quake3Server full("127.0.0.1", 27963);
    Feed(full, test::ReadCapture("oa-full-colournames--getstatus.bin"));
    ASSERT_EQ(full.GetPlayerCount(), 2);
    for (const InfoMap& player : full.players) {
        EXPECT_EQ(player.Get("name", "").find('^'), std::string::npos);
    }
    // One of the names holds the byte 0xE9, which is not UTF-8 on its own. The parser must hand it
    // on as it came, neither converted nor dropped.
    bool rawByteKept = false;
    for (const InfoMap& player : full.players) {
        rawByteKept = rawByteKept || player.Get("name", "").find('\xE9') != std::string::npos;
    }
    EXPECT_TRUE(rawByteKept);
}

TEST(Quake3Protocol, EmptyServerAndNoPlayerLines) {
    Quake3Server server("127.0.0.1", 27962);
    Feed(server, test::ReadCapture("oa-empty--getstatus.bin"));
    EXPECT_EQ(server.GetPlayerCount(), 0);
    EXPECT_EQ(server.bots, 0);
    EXPECT_EQ(server.info.Get("players", ""), "0 / " + server.info.Get("sv_maxclients", ""));
}

TEST(Quake3Protocol, BotsAreCountedInThePlayersText) {
    Quake3Server server("127.0.0.1", 1);
    // A player line is score, ping and quoted name. The pings are 50, 0, 70, 30 and 40, and a ping
    // of 0 marks a bot: 5 - 1 = 4 humans, hence 4+1.
    Feed(server, kHeader + "\\sv_maxclients\\16\n3 50 \"a\"\n2 0 \"bot\"\n1 70 \"b\"\n0 30 \"c\"\n"
                           "9 40 \"d\"\n");
    EXPECT_EQ(server.info.Get("players", ""), "4+1 / 16");
    EXPECT_EQ(server.players[1].Get("bot", ""), "1");
    // The fallback shows that a human has no bot key at all, not one set to 0.
    EXPECT_EQ(server.players[0].Get("bot", "absent"), "absent");
}

// A server that says how many humans it has is believed over the ping-0 guess; a count that
// cannot be right (not a number, more than the players) leaves the guess.
TEST(Quake3Protocol, HumanPlayersCountBeatsThePings) {
    const std::string players = "3 50 \"a\"\n2 0 \"b\"\n1 0 \"c\"\n";
    // A usable count makes bots the players minus the humans. Told 3, that is 3 - 3 = 0 and the
    // marks come off; told 0, all three are marked, even the one with ping 50. Told 2, bots is 1
    // but both ping-0 players keep their marks, so the number of marks can differ from bots.
    const struct {
        std::string told; // "" sends no count
        int bots;
        std::string text;
        std::vector<bool> marked;
    } cases[] = {
        {"", 2, "1+2 / 16", {false, true, true}},
        {"1", 2, "1+2 / 16", {false, true, true}},
        {"3", 0, "3 / 16", {false, false, false}}, // connecting humans ping 0 too
        {"0", 3, "0+3 / 16", {true, true, true}},
        {"2", 1, "2+1 / 16", {false, true, true}}, // which one is the bot is unknown
        {"4", 2, "1+2 / 16", {false, true, true}},
        {"-1", 2, "1+2 / 16", {false, true, true}},
        {"2x", 2, "1+2 / 16", {false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        Quake3Server server("127.0.0.1", 1);
        const std::string pair = c.told.empty() ? "" : "\\g_humanplayers\\" + c.told;
        Feed(server, kHeader + "\\sv_maxclients\\16" + pair + "\n" + players);
        EXPECT_EQ(server.bots, c.bots);
        EXPECT_EQ(server.info.Get("players", ""), c.text);
        for (std::size_t i = 0; i < c.marked.size(); ++i) {
            EXPECT_EQ(server.players[i].GetBool("bot", "0"), c.marked[i]) << i;
        }
    }
    // A count from an earlier reply does not outlive a reply without one.
    Quake3Server server("127.0.0.1", 1);
    Feed(server, kHeader + "\\sv_maxclients\\16\\g_humanplayers\\3\n" + players);
    // Other pairs survive a reply that lacks them, but g_humanplayers must not: kept at 3, it
    // would give 0 bots here instead of the 2 guessed from the pings.
    Feed(server, kHeader + "\\sv_maxclients\\16\n" + players);
    EXPECT_EQ(server.bots, 2);
}

// The first step of a query clears what the reply will bring and shows the provisional players
// text: no players over the maximum the last reply gave. The other pairs stay.
TEST(Quake3Protocol, ProvisionalPlayersTextUntilTheReply) {
    const std::string body =
        "\\sv_hostname\\Kept\\sv_maxclients\\16\n3 50 \"a\"\n2 0 \"bot\"\n1 70 \"b\"\n";
    Quake3Server quake3("127.0.0.1", 1);
    ETServer et("127.0.0.1", 1);
    WarsowServer warsow("127.0.0.1", 1);
    const struct {
        GameServer& server;
        std::string reply;
    } cases[] = {
        {quake3, kHeader + body},
        {et, kHeader + body},
        {warsow, "\xFF\xFF\xFF\xFFinfoResponse\n" + body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server.GetDefaultMod());
        Feed(c.server, c.reply, 25);
        // Pings 50, 0 and 70 give 2+1. This must hold first, or some checks below could pass on a
        // record that had parsed nothing.
        ASSERT_EQ(c.server.info.Get("players", ""), "2+1 / 16");
        c.server.BeginQuery();
        EXPECT_EQ(c.server.info.Get("players", ""), "0 / 16");
        EXPECT_TRUE(c.server.players.empty());
        EXPECT_EQ(c.server.bots, 0);
        EXPECT_EQ(c.server.ping, 9999);
        EXPECT_EQ(c.server.info.Get("ping", ""), "9999");
        EXPECT_EQ(c.server.info.Get("sv_hostname", ""), "Kept");
    }
    // A record that never answered has no maximum yet.
    Quake3Server fresh("127.0.0.1", 2);
    fresh.BeginQuery();
    EXPECT_EQ(fresh.info.Get("players", ""), "0 / 0");
}

TEST(Quake3Protocol, GameTypeNamesByMod) {
    // Names are looked up by mod, ignoring case. A mod's list may add to the common one: arena has
    // RA3 for 8, and 4 is still CTF. It may also stand alone: threewave 3 stays 3, not TDM. A
    // number without a name is shown as it is; a missing type, or text such as CTF, gives FFA, the
    // name of 0.
    const struct {
        const char* mod;
        const char* type;
        const char* expected;
    } cases[] = {
        {"", "0", "FFA"},
        {"", "7", "Harvester"},
        {"", "8", "8"},
        {"", "", "FFA"},
        {"", "CTF", "FFA"},
        {"baseq3", "3", "TDM"},
        {"arena", "8", "RA3"},
        {"arena", "4", "CTF"},
        {"excessiveplus", "8", "Freezetag"},
        {"CPMA", "2", "DA"},
        {"cpma", "-1", "Hoonymode"},
        {"osp", "9", "2v2"},
        {"osp", "1", "Tourney"},
        {"cpma", "12", "12"},
        {"q3ut4", "4", "Team Survivor"},
        {"q3ut4", "8", "Bomb and Difuse"},
        {"q3ut4", "9", "9"},
        {"threewave", "3", "3"},
        {"threewave", "10", "Classic CTF"},
        {"ThreeWave", "5", "1F CTF"},
    };
    for (const auto& c : cases) {
        Quake3Server server("127.0.0.1", 1);
        std::string text = kHeader + "\\gamename\\" + c.mod;
        // An empty type sends no g_gametype pair. An empty mod still sends gamename with an empty
        // value, which, unlike an empty key, does not end the walk.
        if (*c.type != '\0') {
            text += std::string("\\g_gametype\\") + c.type;
        }
        Feed(server, text + "\n");
        EXPECT_EQ(server.GetGameType(), c.expected) << c.mod << " " << c.type;
    }
}

TEST(Quake3Protocol, ProtocolTexts) {
    // A number with a known name is replaced by it under the same key. 68 gets its Quake 3 name
    // even in an ET record, so the names do not depend on the class.
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"68", "Q3 1.32"},
                 {"84", "ET 2.6"},
                 {"83", "ET 2.5"},
                 {"71", "Protocol 71"},
                 {"15", "Protocol 15"}};
    for (const auto& c : cases) {
        ETServer server("127.0.0.1", 1);
        Feed(server, kHeader + "\\protocol\\" + c.value + "\n");
        EXPECT_EQ(server.info.Get("protocol", ""), c.expected);
    }
}

TEST(Quake3Protocol, WalkEdgeCases) {
    // Keys and values alternate between backslashes; the lines after them are players. In the last
    // case the length 12 carries the NUL into the string, where a plain literal would end. The
    // value stops there, zz is skipped and b is still read.
    const struct {
        const char* name;
        std::string text;
        const char* key;
        const char* expected;
        int players;
    } cases[] = {
        // An empty key ends the walk: later pairs and all players are ignored.
        {"empty key", "\\a\\1\\\\x\\b\\2\n0 50 \"p\"\n", "b", "", 0},
        {"pair before empty key", "\\a\\1\\\\x\\b\\2\n", "a", "1", 0},
        // A key without a value at the end of the info string takes the first player line.
        {"value from player line", "\\a\n0 50 \"p\"\n", "a", "0 50 \"p\"", 0},
        {"key at the very end", "\\a", "a", "", 0},
        {"values are colour-stripped", "\\sv_hostname\\^1Red^7Name\n", "sv_hostname", "RedName", 0},
        {"keys are not colour-stripped", "\\^1k\\v\n", "^1k", "v", 0},
        {"capital keys", "\\SV_MaxClients\\12\n", "sv_maxclients", "12", 0},
        {"empty lines are skipped", "\\a\\1\n\n\n5 9 \"x\"\n\n", "a", "1", 1},
        {"no final newline", "\\a\\1\n5 9 \"x\"", "a", "1", 1},
        {"NUL ends a value", std::string("\\a\\1\0zz\\b\\2\n", 12), "b", "2", 0},
    };
    for (const auto& c : cases) {
        Quake3Server server("127.0.0.1", 1);
        Feed(server, kHeader + c.text);
        EXPECT_EQ(server.info.Get(c.key, ""), c.expected) << c.name;
        EXPECT_EQ(server.GetPlayerCount(), c.players) << c.name;
    }
}

TEST(Quake3Protocol, PlayerLines) {
    // Fields are read leniently. What is no number counts as 0, so garbage has ping 0 and is taken
    // for a bot. Numbers beyond a 32-bit int stop at its limits instead of wrapping, and a name
    // without a closing quote runs to the end of the line.
    const struct {
        const char* line;
        const char* name;
        const char* score;
        const char* ping;
        bool bot;
    } cases[] = {
        {"10 50 \"^1Ace\"", "Ace", "10", "50", false},
        {"-3 120 \"open quote", "open quote", "-3", "120", false},
        {"7 80", "", "7", "80", false},
        {"garbage", "", "0", "0", true},
        {"5 0 \"bot\"", "bot", "5", "0", true},
        {"99999999999 -99999999999 \"big\"", "big", "2147483647", "-2147483648", false},
        {"1 2 \"\"", "", "1", "2", false},
    };
    for (const auto& c : cases) {
        Quake3Server server("127.0.0.1", 1);
        InfoMap player;
        server.ParsePlayerLine(c.line, player);
        // A "?" would mean the key is missing: a line without a name must still store an empty
        // one.
        EXPECT_EQ(player.Get("name", "?"), c.name) << c.line;
        EXPECT_EQ(player.Get("score", "?"), c.score) << c.line;
        EXPECT_EQ(player.Get("ping", "?"), c.ping) << c.line;
        EXPECT_EQ(player.Contains("bot"), c.bot) << c.line;
        EXPECT_EQ(server.bots, c.bot ? 1 : 0) << c.line;
    }
}

TEST(Quake3Protocol, LongNamesAreCutTo127Characters) {
    Quake3Server server("127.0.0.1", 1);
    InfoMap player;
    server.ParsePlayerLine("1 20 \"" + std::string(300, 'n') + "\"", player);
    EXPECT_EQ(player.Get("name", ""), std::string(127, 'n'));
}

TEST(Quake3Protocol, LaterRepliesKeepPairsTheyLack) {
    Quake3Server server("127.0.0.1", 1);
    Feed(server, kHeader + "\\sv_hostname\\old\\mapname\\q3dm17\n1 20 \"a\"\n");
    // The map stays from the first reply, while the player goes, because BeginQuery() in Feed()
    // empties the players and leaves the pairs.
    Feed(server, kHeader + "\\sv_hostname\\new\n");
    EXPECT_EQ(server.GetName(), "new");
    EXPECT_EQ(server.GetMap(), "q3dm17");
    EXPECT_EQ(server.GetPlayerCount(), 0);
}

TEST(Quake3Protocol, TelevisionAndDefaultMods) {
    Quake3Server q3tv("127.0.0.1", 1);
    Feed(q3tv, kHeader + "\\game\\gtv3\n");
    EXPECT_TRUE(q3tv.IsTV());

    // An ET record is known as television by ETTV in its version, in capitals or not; a Quake 3
    // record goes by its game pair instead.
    const struct {
        const char* version;
        bool tv;
    } etCases[] = {{"ETTV 1.0", true}, {"ettv", true}, {"ETT", false}, {"ET 2.60b", false}};
    for (const auto& c : etCases) {
        ETServer et("127.0.0.1", 1);
        Feed(et, kHeader + "\\version\\" + c.version + "\\g_gametype\\4\n");
        EXPECT_EQ(et.IsTV(), c.tv) << c.version;
        // ET keeps the number as text, where a Quake3Server would show CTF for 4.
        EXPECT_EQ(et.GetGameType(), "4");
        EXPECT_EQ(et.info.Get("game", ""), "etmain");
        EXPECT_EQ(et.GetGameId(), GAME_ET);
    }
}

TEST(WarsowProtocol, TelevisionViewerLines) {
    WarsowServer server("127.0.0.1", 44400);
    // With tv set, a line is ping, quoted name, a number and quoted score, so the first one gives
    // ping 50 and score 12. The tv pair comes before the lines, so the layout is known by the time
    // they are read.
    Feed(server, "\xFF\xFF\xFF\xFFinfoResponse\n\\tv\\1\\sv_maxclients\\64\\protocol\\15\n"
                 "50 \"^2Viewer\" 3 \"12\"\n0 \"watcher\" 0 \"0\"\n");
    EXPECT_TRUE(server.IsTV());
    ASSERT_EQ(server.GetPlayerCount(), 2);
    EXPECT_EQ(server.players[0].Get("name", ""), "Viewer");
    EXPECT_EQ(server.players[0].Get("ping", ""), "50");
    EXPECT_EQ(server.players[0].Get("score", ""), "12");
    // The second viewer has ping 0, yet viewers are not guessed to be bots, so the players text
    // has no + part.
    EXPECT_EQ(server.bots, 0);
    EXPECT_EQ(server.info.Get("fs_game", ""), "basewsw");
    EXPECT_EQ(server.info.Get("protocol", ""), "Protocol 15");
    EXPECT_EQ(server.info.Get("players", ""), "2 / 64");
}

TEST(WarsowProtocol, PlainServersParseLikeQuake3) {
    WarsowServer server("127.0.0.1", 44400);
    // Without tv the lines are score, ping and name again, and ping 0 marks a bot. The type race
    // stays as sent, where a Quake3Server would show FFA.
    Feed(server,
         "\xFF\xFF\xFF\xFFinfoResponse\n\\fs_game\\racemod\\g_gametype\\race\\sv_maxclients\\"
         "8\n4 0 \"bot\"\n7 35 \"human\"\n");
    EXPECT_FALSE(server.IsTV());
    EXPECT_EQ(server.GetMod(), "racemod");
    EXPECT_EQ(server.GetGameType(), "race");
    EXPECT_EQ(server.bots, 1);
    EXPECT_EQ(server.info.Get("players", ""), "1+1 / 8");
}

TEST(WarsowProtocol, LongTelevisionTextsAreCutButTheLineStillParses) {
    WarsowServer server("127.0.0.1", 44400);
    // ParsePlayerLine() picks the layout by this pair, which is set by hand because no reply has
    // been parsed.
    server.info.SetAt("tv", "1");
    InfoMap player;
    // The name is cut to 127 characters but must be read on to its closing quote, or the score
    // behind it would not be found.
    server.ParsePlayerLine(
        "9 \"" + std::string(200, 'v') + "\" 1 \"" + std::string(150, '7') + "\"", player);
    EXPECT_EQ(player.Get("name", ""), std::string(127, 'v'));
    // This score is kept as text, so 150 digits are cut to 127 and do not stop at the int limit as
    // in a Quake 3 line.
    EXPECT_EQ(player.Get("score", ""), std::string(127, '7'));
    EXPECT_EQ(player.Get("ping", ""), "9");
}

} // namespace
} // namespace tarnwick
