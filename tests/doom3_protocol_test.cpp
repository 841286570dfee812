/*
 * Feeds built reply bytes to the server classes of three games and checks what they store: info
 * pairs, player maps, the version text and the players summary. Feed takes a server through
 * BeginQuery, the measured ping, IsResponse and ParseResponse, in that order. The builder appends
 * fields in wire order, and a client number of 32 ends the player list. Two tests cut a full reply
 * at every length from 14 bytes, the size of the header, and compare the outcome with tables of
 * Cut ranges, so a changed layout means changed tables.
 */
#include "core/servers/doom3_server.h"
#include "core/servers/etqw_server.h"
#include "core/servers/quake4_server.h"
#include "tests/support/doom3_reply_builder.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using test::Doom3ReplyBuilder;

// Runs one query round on a received datagram. The ASSERT leaves only this helper, so after a
// rejected header the calling test goes on with a server that parsed nothing.
void Feed(GameServer& server, const std::string& datagram, int ping = 25) {
    server.BeginQuery();
    server.ping = ping;
    ASSERT_TRUE(server.IsResponse(datagram));
    server.ParseResponse(datagram);
}

TEST(Doom3Protocol, RequestAndHeader) {
    Doom3Server server("127.0.0.1", 27666);
    // Two marker bytes, the word with its zero (8) and four more bytes make 14; the explicit
    // length keeps the embedded zeros.
    EXPECT_EQ(server.GetRequest(), std::string("\xFF\xFFgetInfo\0\x01\0\0\0", 14));
    // The reply header is compared over its full 14 bytes: another case in the last letter, a
    // missing letter, or four marker bytes in place of two make it fail.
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
    // The colour codes ^1 and ^c255 differ in length, two and five characters, and both vanish
    // from the name.
    EXPECT_EQ(server.GetName(), "Red Base");
    // Sent as SI_Map, so the key has to be matched without regard to case.
    EXPECT_EQ(server.GetMap(), "game/mp/d3dm1");
    // No fs_game pair was sent; base is supplied by the server class.
    EXPECT_EQ(server.info.Get("fs_game", ""), "base");
    // The text made from version 1.40 wins over the pair named protocol in the reply.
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
    // A version without a text of its own falls back to "Protocol major.minor". In 0x8028 the high
    // bit gives the DE suffix and the rest is 0x28 = 40, yet it prints as 1.40 DE, not as the "D3
    // 1.3" of a plain 40.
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
    // These values are in place before any reply. BeginQuery builds the players text from them,
    // and si_tv has to outlast the second BeginQuery inside Feed, or the ri_ pairs would not be
    // shown as viewers.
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

using Pairs = std::vector<InfoMap::Pair>;

// What a reader keeps of a reply cut after `from` to `to` bytes (both included).
struct Cut {
    // Both are counts of bytes, not offsets: a cut of 54 bytes holds offsets 0 to 53 and so ends
    // with the client number.
    std::size_t from;
    std::size_t to;
    Pairs player; // the one player map, in order; empty: no player at all
};

// Every cut of a reply stores exactly the fields (or the start of the field) that arrived and
// reads nothing past it. The layout, by offset: header and challenge 0-18, version 19-22, then
// "si_name" "cut" (23-34), "si_maxplayers" "4" (35-50), the two empty strings ending the pairs
// (51-52), one player record at 53: client number, ping 300 (54-55), rate (56-59), name
// "name" (60-64), for Quake 4 its clan "clan" (65-69); then the ending 32.
TEST(Doom3Protocol, EveryCutKeepsExactlyTheFieldsThatArrived) {
    const auto player = [](std::initializer_list<InfoMap::Pair> pairs) { return Pairs(pairs); };
    const Pairs whole = player({{"entitynum", "1"}, {"ping", "300"}, {"name", "name"}});
    // Rows for the part that both layouts share. A player exists from its client number on.
    // Lengths 56 to 60 form one row because the four rate bytes are read over and not stored; 61
    // brings the first letter of the name.
    const std::vector<Cut> common = {
        {14, 53, {}},
        {54, 54, player({{"entitynum", "1"}})},
        // A ping cut after its first byte reads that byte alone: 300 is 0x12C.
        {55, 55, player({{"entitynum", "1"}, {"ping", "44"}})},
        {56, 60, player({{"entitynum", "1"}, {"ping", "300"}})},
        {61, 61, player({{"entitynum", "1"}, {"ping", "300"}, {"name", "n"}})},
        {62, 62, player({{"entitynum", "1"}, {"ping", "300"}, {"name", "na"}})},
        {63, 63, player({{"entitynum", "1"}, {"ping", "300"}, {"name", "nam"}})},
    };
    std::vector<Cut> doom3 = common;
    doom3.push_back({64, 66, whole});
    std::vector<Cut> quake4 = common;
    // Here the byte after the name's zero already belongs to the clan, so this row ends at 65 and
    // a cut of 66 bytes gives "c".
    quake4.push_back({64, 65, whole});
    for (const auto& [at, clan] :
         {std::pair<std::size_t, const char*>{66, "c"}, {67, "cl"}, {68, "cla"}}) {
        Pairs withClan = whole;
        withClan.emplace_back("clan", clan);
        quake4.push_back({at, at, withClan});
    }
    Pairs wholeClan = whole;
    wholeClan.emplace_back("clan", "clan");
    quake4.push_back({69, 71, wholeClan});

    Doom3ReplyBuilder reply = Doom3ReplyBuilder::Doom3(1, 40)
                                  .Pair("si_name", "cut")
                                  .Pair("si_maxplayers", "4")
                                  .EndPairs()
                                  .Doom3Player(1, 300, "name");
    // Byte appends to the builder it is called on, so the ending 32 goes into a copy. Otherwise it
    // would stand before the clan in the Quake 4 reply.
    const std::string doom3Reply = Doom3ReplyBuilder(reply).Byte(32).Bytes();
    const std::string quake4Reply = reply.String("clan").Byte(32).Bytes();
    ASSERT_EQ(doom3Reply.size(), 66u);
    ASSERT_EQ(quake4Reply.size(), 71u);

    // Works out from the length which info values to expect; the caller supplies the player map.
    // An ASSERT in here leaves only the lambda, so the loops carry on with the next length.
    const auto check = [](GameServer& server, const std::string& cutReply, const Pairs& wanted,
                          const char* version, const char* mod) {
        const std::size_t length = cutReply.size();
        Feed(server, cutReply);
        // A cut of 22 bytes holds three of the four version bytes, and that is enough for the
        // text.
        EXPECT_EQ(server.info.Get("protocol", "none"), length >= 22 ? version : "none");
        // The value starts at offset 31, so 32 bytes give 32 - 31 = 1 letter, "c", and 34 give
        // "cut"; for longer cuts substr stops at the end of the text. A key with no byte of its
        // value is not stored.
        const std::string name = length < 32 ? "none" : std::string("cut").substr(0, length - 31);
        EXPECT_EQ(server.info.Get("si_name", "none"), name);
        EXPECT_EQ(server.info.Get("si_maxplayers", "none"), length >= 50 ? "4" : "none");
        EXPECT_EQ(server.info.Get("fs_game", ""), mod);
        EXPECT_EQ(server.info.Get("players", ""),
                  std::to_string(wanted.empty() ? 0 : 1) + " / " + (length >= 50 ? "4" : "0"));
        ASSERT_EQ(server.GetPlayerCount(), wanted.empty() ? 0 : 1);
        if (!wanted.empty()) {
            EXPECT_EQ(server.players[0].Pairs(), wanted);
        }
    };
    for (const Cut& cut : doom3) {
        for (std::size_t length = cut.from; length <= cut.to; ++length) {
            SCOPED_TRACE("Doom 3, " + std::to_string(length) + " bytes");
            // A new server for each length, so no field from another cut can linger.
            Doom3Server server("127.0.0.1", 1);
            check(server, doom3Reply.substr(0, length), cut.player, "D3 1.3", "base");
        }
    }
    for (const Cut& cut : quake4) {
        for (std::size_t length = cut.from; length <= cut.to; ++length) {
            SCOPED_TRACE("Quake 4, " + std::to_string(length) + " bytes");
            Quake4Server server("127.0.0.1", 1);
            // The same version 1.40 has no text in this class, so the fallback appears.
            check(server, quake4Reply.substr(0, length), cut.player, "Protocol 1.40", "q4base");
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
    // ^i takes three more characters with it and ^- takes none, so ^iab2Clan^-x leaves Clanx.
    EXPECT_EQ(server.players[0].Get("clan", ""), "Clanx");

    // 0x8047 is the high bit plus 0x47 = 71, and the bit adds "(German)" to the text. In the same
    // way 0x8055 above is 85, the number listed here as 1.4.2. 99 has no text and falls back to
    // the plain numbers.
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

// Appends one player record, which unlike the Doom 3 one has no rate field. The ping is 40 +
// client, so client 5 sends 45. The builder is taken by value and handed back, so callers must
// assign the result. Without withClan both the clan and the byte before it are left out.
Doom3ReplyBuilder EtqwPlayer(Doom3ReplyBuilder reply, int client, std::string_view name,
                             std::string_view clan, bool bot, bool withClan = true) {
    reply.Byte(client).Int16(40 + client).String(name);
    if (withClan) {
        reply.Byte(0).String(clan);
    }
    // Byte returns a reference, which a plain return would copy; std::move passes the contents on.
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
        std::string name = "p";
        name += std::to_string(i); // appended: GCC 12 -O3 warns on a prepend (-Wrestrict)
        reply = EtqwPlayer(std::move(reply), i, name, "^1GDF", i < 3);
    }
    ETQWServer server("127.0.0.1", 27733);
    // EtqwTail writes the ending 32 itself, so no Byte(32) comes before it.
    Feed(server, reply.EtqwTail(true, false, 0, 0).Bytes());
    EXPECT_EQ(server.info.Get("protocol", ""), "ETQW v1.5");
    EXPECT_EQ(server.GetGameType(), "Campaign");
    EXPECT_EQ(server.GetMap(), "valley");
    EXPECT_EQ(server.info.Get("ranked", ""), "Ranked");
    EXPECT_EQ(server.info.Get("si_tv", ""), "0");
    EXPECT_EQ(server.bots, 3);
    // Humans come first, then bots: clients 0 to 2 carry the flag, which leaves 10 - 3 = 7.
    EXPECT_EQ(server.info.Get("players", ""), "7+3 / 24");
    ASSERT_EQ(server.GetPlayerCount(), 10);
    EXPECT_EQ(server.players[9].Get("clan", ""), "GDF");
    EXPECT_EQ(server.players[0].Get("bot", ""), "1");
    EXPECT_EQ(server.players[9].Get("bot", ""), "0");
}

TEST(EtqwProtocol, OldVersionsHaveNoClansAndTelevisionShowsViewers) {
    Doom3ReplyBuilder reply =
        Doom3ReplyBuilder::Etqw(10, 15).Pair("si_maxplayers", "16").EndPairs();
    // In version 10.15 the bot flag stands straight after the name. A parser that expected a clan
    // here would read past the flag and lose the bot counted below.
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
    // With television on, the viewers replace the player counts, which would otherwise read 1+1 /
    // 16.
    EXPECT_EQ(server.info.Get("players", ""), "12 / 100");
}

TEST(EtqwProtocol, RulesAndMapRewriting) {
    // Rewriting depends on the key and on exact case. The text after sdGameRules is kept, a value
    // with nothing behind GameRules stays whole, and a doubled maps/ disappears entirely. si_name
    // is left alone even when it looks like a map path.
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
    // No tail follows the 32, so the reply says nothing about television: the earlier si_tv stays
    // and no ranked entry is made up.
    Feed(server, Doom3ReplyBuilder::Etqw(10, 21).EndPairs().Byte(32).Bytes());
    EXPECT_FALSE(server.info.Contains("ranked"));
    EXPECT_EQ(server.info.Get("si_tv", ""), "1");
}

// Every cut of an ETQW reply keeps exactly what arrived. The layout, by offset: header and
// unread bytes 0-22, version 23-26, unread 27-30, "si_name" "n" (31-40), the pairs' end
// (41-42), one player at 43: client number 5, ping 45 (44-45), name "player" (46-52), the byte
// before the clan (53), clan "clan" (54-58), bot flag 1 (59); the ending 32 (60), then the tail:
// ranked at 65, the TV flag at 70, viewers 3 at 72, maximum viewers 9 at 76, 80 bytes in all.
TEST(EtqwProtocol, EveryCutKeepsExactlyTheFieldsThatArrived) {
    Doom3ReplyBuilder reply = Doom3ReplyBuilder::Etqw(10, 21).Pair("si_name", "n").EndPairs();
    reply = EtqwPlayer(std::move(reply), 5, "player", "clan", true);
    const std::string full = reply.EtqwTail(true, true, 3, 9).Bytes();
    ASSERT_EQ(full.size(), 80u);

    const auto player = [](std::initializer_list<InfoMap::Pair> pairs) { return Pairs(pairs); };
    // The ping 45 fits in its low byte, so a cut after one ping byte or after both gives the same
    // number.
    std::vector<Cut> cuts = {
        {14, 43, {}},
        {44, 44, player({{"entitynum", "5"}})},
        {45, 46, player({{"entitynum", "5"}, {"ping", "45"}})},
    };
    for (std::size_t length = 47; length <= 53; ++length) {
        // The name starts at offset 46: 47 bytes give "p", 52 the whole name, and 53 add its zero.
        const std::string name = std::string("player").substr(0, length - 46);
        cuts.push_back(
            {length, length, player({{"entitynum", "5"}, {"ping", "45"}, {"name", name}})});
    }
    const Pairs named = player({{"entitynum", "5"}, {"ping", "45"}, {"name", "player"}});
    cuts.push_back({54, 54, named});
    // The clan starts at offset 54: 55 bytes give "c", 58 give "clan" and 59 add its zero. The bot
    // flag is still out, so the map has no bot key yet.
    for (std::size_t length = 55; length <= 59; ++length) {
        Pairs withClan = named;
        withClan.emplace_back("clan", std::string("clan").substr(0, length - 54));
        cuts.push_back({length, length, withClan});
    }
    Pairs whole = named;
    whole.emplace_back("clan", "clan");
    whole.emplace_back("bot", "1");
    cuts.push_back({60, 80, whole});

    for (const Cut& cut : cuts) {
        for (std::size_t length = cut.from; length <= cut.to; ++length) {
            SCOPED_TRACE(std::to_string(length) + " bytes");
            ETQWServer server("127.0.0.1", 1);
            Feed(server, full.substr(0, length));
            EXPECT_EQ(server.info.Get("protocol", "none"), length >= 27 ? "ETQW v1.5" : "none");
            EXPECT_EQ(server.info.Get("si_name", "none"), length >= 40 ? "n" : "none");
            // Five pairs make the complete record, with bot as the last to arrive.
            const bool bot = cut.player.size() == 5;
            EXPECT_EQ(server.bots, bot ? 1 : 0);
            ASSERT_EQ(server.GetPlayerCount(), cut.player.empty() ? 0 : 1);
            if (!cut.player.empty()) {
                EXPECT_EQ(server.players[0].Pairs(), cut.player);
            }
            // The tail: ranked once its byte is in, the TV block only whole.
            EXPECT_EQ(server.info.Get("ranked", "none"), length > 65 ? "Ranked" : "none");
            // True at 80 bytes alone: at 79 the last byte of the maximum is missing, and then none
            // of the three values below is stored.
            const bool television = length == full.size();
            EXPECT_EQ(server.info.Get("si_tv", "none"), television ? "1" : "none");
            EXPECT_EQ(server.info.Get("ri_numviewers", "none"), television ? "3" : "none");
            EXPECT_EQ(server.info.Get("ri_maxviewers", "none"), television ? "9" : "none");
            // No si_maxplayers was sent, hence the 0 behind the slash. The one player counts as
            // human, 1 / 0, until its flag arrives and turns the text into 0+1 / 0.
            EXPECT_EQ(server.info.Get("players", ""),
                      television ? "3 / 9"
                      : bot      ? "0+1 / 0"
                                 : std::to_string(server.GetPlayerCount()) + " / 0");
        }
    }
}

} // namespace
} // namespace tarnwick
