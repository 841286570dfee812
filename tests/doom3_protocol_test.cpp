#include "servers/doom3_server.h"
#include "servers/etqw_server.h"
#include "servers/quake4_server.h"
#include "support/doom3_reply_builder.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using test::Doom3ReplyBuilder;

void Feed(GameServer& server, const std::string& datagram, int ping = 25) {
    server.BeginQuery();
    server.ping = ping;
    ASSERT_TRUE(server.IsResponse(datagram));
    server.ParseResponse(datagram);
}

TEST(Doom3Protocol, RequestAndHeader) {
    Doom3Server server("127.0.0.1", 27666);
    EXPECT_EQ(server.GetRequest(), std::string("\xFF\xFFgetInfo\0\x01\0\0\0", 14));
    EXPECT_TRUE(server.IsResponse(std::string("\xFF\xFFinfoResponse", 14)));
    EXPECT_FALSE(server.IsResponse(std::string("\xFF\xFFinfoResponsE", 14)));
    EXPECT_FALSE(server.IsResponse(std::string("\xFF\xFFinfoRespons", 13)));
    EXPECT_FALSE(server.IsResponse("\xFF\xFF\xFF\xFFinfoResponse"));
}

TEST(Doom3Protocol, DecodesPairsPlayersAndVersion) {
    Doom3Server server("127.0.0.1", 27666);
    Feed(server, Doom3ReplyBuilder::Doom3(1, 40)
                     .Pair("si_name", "^1Red ^c255Base")
                     .Pair("SI_Map", "game/mp/d3dm1")
                     .Pair("si_gametype", "Tourney")
                     .Pair("si_maxPlayers", "8")
                     .Pair("protocol", "ignored")
                     .EndPairs()
                     .Doom3Player(0, 45, "^2Marine")
                     .Doom3Player(3, -1, "second")
                     .Byte(32)
                     .Bytes());
    EXPECT_EQ(server.GetName(), "Red Base");
    EXPECT_EQ(server.GetMap(), "game/mp/d3dm1");
    EXPECT_EQ(server.info.Get("fs_game", ""), "base");
    EXPECT_EQ(server.info.Get("protocol", ""), "D3 1.3");
    EXPECT_EQ(server.info.Get("ping", ""), "25");
    EXPECT_EQ(server.info.Get("players", ""), "2 / 8");
    ASSERT_EQ(server.GetPlayerCount(), 2);
    EXPECT_EQ(server.players[0].Get("entitynum", ""), "0");
    EXPECT_EQ(server.players[0].Get("ping", ""), "45");
    EXPECT_EQ(server.players[0].Get("name", ""), "Marine");
    EXPECT_EQ(server.players[1].Get("ping", ""), "-1");
    EXPECT_EQ(server.bots, 0);
}

TEST(Doom3Protocol, VersionTexts) {
    const struct {
        int major;
        int minor;
        const char* expected;
    } cases[] = {
        {1, 33, "D3 1.0"},          {1, 41, "D3 1.3.1"},      {3, 40, "Prey 1.0"},
        {3, 42, "Prey 1.2 to 1.4"}, {1, 50, "Protocol 1.50"}, {1, 0x8028, "Protocol 1.40 DE"},
    };
    for (const auto& c : cases) {
        Doom3Server server("127.0.0.1", 1);
        Feed(server, Doom3ReplyBuilder::Doom3(c.major, c.minor).EndPairs().Byte(32).Bytes());
        EXPECT_EQ(server.info.Get("protocol", ""), c.expected) << c.major << "." << c.minor;
    }
}

TEST(Doom3Protocol, TelevisionPlayersText) {
    Doom3Server server("127.0.0.1", 1);
    server.info.SetAt("si_tv", "1");
    server.info.SetAt("si_viewers", "4");
    server.info.SetAt("si_maxviewers", "50");
    server.BeginQuery();
    EXPECT_EQ(server.info.Get("players", ""), "4 / 50");
    Feed(server, Doom3ReplyBuilder::Doom3(1, 40)
                     .Pair("ri_numviewers", "7")
                     .Pair("ri_maxviewers", "64")
                     .EndPairs()
                     .Byte(32)
                     .Bytes());
    EXPECT_EQ(server.info.Get("players", ""), "7 / 64");
}

// Every cut of a reply stores exactly the whole fields before it and reads nothing past it.
TEST(Doom3Protocol, EveryCutKeepsTheWholeFields) {
    const std::string full = Doom3ReplyBuilder::Doom3(1, 40)
                                 .Pair("si_name", "cut")
                                 .Pair("si_maxplayers", "4")
                                 .EndPairs()
                                 .Doom3Player(1, 300, "name")
                                 .Byte(32)
                                 .Bytes();
    for (std::size_t length = 14; length <= full.size(); ++length) {
        Quake4Server server("127.0.0.1", 1);
        Feed(server, full.substr(0, length));
        const bool versionWhole = length >= 22;
        EXPECT_EQ(server.info.Contains("protocol"), versionWhole) << length;
        // "si_name\0cut\0": the pair needs its key's NUL and at least the start of its value.
        EXPECT_EQ(server.info.Contains("si_name"), length > 23 + 8) << length;
        if (server.GetPlayerCount() == 1) {
            const InfoMap& player = server.players[0];
            EXPECT_EQ(player.Get("entitynum", ""), "1");
            if (player.Contains("ping")) {
                // A ping cut after its first byte reads its low byte only.
                EXPECT_TRUE(player.Get("ping", "") == "300" || player.Get("ping", "") == "44")
                    << length;
            }
        }
    }
}

TEST(Quake4Protocol, ClansAndGermanVersions) {
    Quake4Server server("127.0.0.1", 28004);
    Feed(server, Doom3ReplyBuilder::Doom3(2, 0x8055)
                     .Pair("si_name", "q4")
                     .EndPairs()
                     .Doom3Player(2, 60, "^1Strogg")
                     .String("^iab2Clan^-x")
                     .Byte(32)
                     .Bytes());
    EXPECT_EQ(server.info.Get("protocol", ""), "Q4 1.4.2 (German)");
    EXPECT_EQ(server.info.Get("fs_game", ""), "q4base");
    ASSERT_EQ(server.GetPlayerCount(), 1);
    EXPECT_EQ(server.players[0].Get("name", ""), "Strogg");
    EXPECT_EQ(server.players[0].Get("clan", ""), "Clanx");

    const struct {
        int minor;
        const char* expected;
    } cases[] = {{62, "Q4 1.0"},
                 {85, "Q4 1.4.2"},
                 {86, "Q4 1.4.2 Demo"},
                 {0x8047, "Q4 1.3 (German)"},
                 {99, "Protocol 2.99"}};
    for (const auto& c : cases) {
        Quake4Server q4("127.0.0.1", 1);
        Feed(q4, Doom3ReplyBuilder::Doom3(2, c.minor).EndPairs().Byte(32).Bytes());
        EXPECT_EQ(q4.info.Get("protocol", ""), c.expected);
    }
}

Doom3ReplyBuilder EtqwPlayer(Doom3ReplyBuilder reply, int client, std::string_view name,
                             std::string_view clan, bool bot, bool withClan = true) {
    reply.Byte(client).Int16(40 + client).String(name);
    if (withClan) {
        reply.Byte(0).String(clan);
    }
    return std::move(reply.Byte(bot ? 1 : 0));
}

TEST(EtqwProtocol, PlayersBotsRankedAndRules) {
    Doom3ReplyBuilder reply = Doom3ReplyBuilder::Etqw(10, 21)
                                  .Pair("si_name", "^3Strogg ^7Base")
                                  .Pair("si_rules", "sdGameRulesCampaign")
                                  .Pair("si_map", "maps/valley.entities")
                                  .Pair("si_maxplayers", "24")
                                  .EndPairs();
    for (int i = 0; i < 10; ++i) {
        reply = EtqwPlayer(std::move(reply), i, "p" + std::to_string(i), "^1GDF", i < 3);
    }
    ETQWServer server("127.0.0.1", 27733);
    Feed(server, reply.EtqwTail(true, false, 0, 0).Bytes());
    EXPECT_EQ(server.info.Get("protocol", ""), "ETQW v1.5");
    EXPECT_EQ(server.GetGameType(), "Campaign");
    EXPECT_EQ(server.GetMap(), "valley");
    EXPECT_EQ(server.info.Get("ranked", ""), "Ranked");
    EXPECT_EQ(server.info.Get("si_tv", ""), "0");
    EXPECT_EQ(server.bots, 3);
    EXPECT_EQ(server.info.Get("players", ""), "7+3 / 24");
    ASSERT_EQ(server.GetPlayerCount(), 10);
    EXPECT_EQ(server.players[9].Get("clan", ""), "GDF");
    EXPECT_EQ(server.players[0].Get("bot", ""), "1");
    EXPECT_EQ(server.players[9].Get("bot", ""), "0");
}

TEST(EtqwProtocol, OldVersionsHaveNoClansAndTelevisionShowsViewers) {
    Doom3ReplyBuilder reply =
        Doom3ReplyBuilder::Etqw(10, 15).Pair("si_maxplayers", "16").EndPairs();
    reply = EtqwPlayer(std::move(reply), 1, "old", "", false, false);
    reply = EtqwPlayer(std::move(reply), 2, "bot", "", true, false);
    ETQWServer server("127.0.0.1", 27733);
    Feed(server, reply.EtqwTail(false, true, 12, 100).Bytes());
    EXPECT_EQ(server.info.Get("protocol", ""), "ETQW v1.0");
    ASSERT_EQ(server.GetPlayerCount(), 2);
    EXPECT_FALSE(server.players[0].Contains("clan"));
    EXPECT_EQ(server.bots, 1);
    EXPECT_EQ(server.info.Get("ranked", ""), "Unranked");
    EXPECT_TRUE(server.IsTV());
    EXPECT_EQ(server.info.Get("players", ""), "12 / 100");
}

TEST(EtqwProtocol, RulesAndMapRewriting) {
    const struct {
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"si_rules", "sdGameRulesCampaign", "Campaign"},
        {"si_rules", "sdGameRulesObjective", "Objective"},
        {"si_rules", "Objective", "Objective"},
        {"si_rules", "GameRules", "GameRules"},
        {"si_rules", "xxGameRules", "xxGameRules"},
        {"si_rules", "sdgamerulesStopWatch", "sdgamerulesStopWatch"},
        {"si_map", "maps/area22.entities", "area22"},
        {"si_map", "MAPS/x.ENTITIES", "MAPS/x.ENTITIES"},
        {"si_map", "maps/maps/a", "a"},
        {"si_name", "maps/kept.entities", "maps/kept.entities"},
    };
    for (const auto& c : cases) {
        ETQWServer server("127.0.0.1", 1);
        std::string value = c.value;
        server.TranslateInfo(c.key, value);
        EXPECT_EQ(value, c.expected) << c.key << " " << c.value;
    }
}

TEST(EtqwProtocol, ReplyEndingAfterThePlayersKeepsEarlierTelevisionState) {
    ETQWServer server("127.0.0.1", 1);
    server.info.SetAt("si_tv", "1");
    Feed(server, Doom3ReplyBuilder::Etqw(10, 21).EndPairs().Byte(32).Bytes());
    EXPECT_FALSE(server.info.Contains("ranked"));
    EXPECT_EQ(server.info.Get("si_tv", ""), "1");
}

TEST(EtqwProtocol, EveryCutIsSafeAndShortRepliesHaveNoVersion) {
    Doom3ReplyBuilder reply = Doom3ReplyBuilder::Etqw(10, 21).Pair("si_name", "n").EndPairs();
    reply = EtqwPlayer(std::move(reply), 5, "player", "clan", true);
    const std::string full = reply.EtqwTail(true, true, 3, 9).Bytes();
    for (std::size_t length = 14; length <= full.size(); ++length) {
        ETQWServer server("127.0.0.1", 1);
        Feed(server, full.substr(0, length));
        EXPECT_EQ(server.info.Contains("protocol"), length >= 27) << length;
        EXPECT_LE(server.GetPlayerCount(), 1);
        EXPECT_EQ(server.info.Contains("ri_numviewers"), length == full.size()) << length;
    }
}

} // namespace
} // namespace tarnwick
