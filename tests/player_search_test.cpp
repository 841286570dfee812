// Finding players by name: the folding that ignores case in Latin-1 and UTF-8 names, and the
// index a search while typing reads.

#include "core/players/folded_name.h"
#include "core/players/player_index.h"
#include "core/servers/quake3_server.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(FoldName, CaseIgnoredInEveryEncodingNamesCome) {
    const struct {
        std::string bytes;
        std::string folded;
    } cases[] = {
        {"Zephyr", "zephyr"},
        {"J\xD6RG", "j\xC3\xB6rg"},     // Latin-1 bytes: shown and folded as UTF-8
        {"J\xC3\x96RG", "j\xC3\xB6rg"}, // the same name in UTF-8
        {"\xC5\x81\xC3\x93"
         "D\xC5\xB9",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA"},                                                            // ŁÓDŹ
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"},                 // ΣΟΦ
        {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"}, // ИВАН
        {"\xC3\x97", "\xC3\x97"}, // × has no lower case
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldName(c.bytes), c.folded) << c.bytes;
    }
    // Typed text loses colour codes of either family.
    EXPECT_EQ(FoldTypedName("^1Ze^c900ph^iabcYR"), "zephyr");
}

// Servers of the Quake 3 family from their status replies: the names lose their colour codes
// as the records store them.
std::unique_ptr<Quake3Server> ServerWith(int port, const std::string& playerLines) {
    auto server = std::make_unique<Quake3Server>("127.0.0.1", static_cast<std::uint16_t>(port));
    server->FinishQueryWithReply("\xFF\xFF\xFF\xFFstatusResponse\n\\sv_hostname\\S" +
                                     std::to_string(port) + "\n" + playerLines,
                                 30, -1);
    return server;
}

TEST(PlayerIndex, FindsEachNameOnceInTheOrderAdded) {
    const auto a = ServerWith(1, "1 40 \"^1Zeph^7yr\"\n2 0 \"Sarge\"\n3 50 \"zephyrzephyr\"\n");
    const auto b = ServerWith(2, "1 40 \"^4ZEPHYR\"\n4 30 \"J\xF6rg\"\n");
    PlayerIndex index;
    index.AddServer(GAME_QUAKE3, *a);
    index.AddServer(GAME_ET, *b);
    EXPECT_EQ(index.Size(), 5u);

    const auto names = [&index](std::string_view typed) {
        std::vector<std::string> found;
        for (const PlayerHit& hit : index.Find(typed)) {
            found.push_back(hit.server->GetName() + "/" +
                            hit.server->players[hit.player].Get("name", ""));
        }
        return found;
    };
    EXPECT_EQ(names("ephy"),
              (std::vector<std::string>{"S1/Zephyr", "S1/zephyrzephyr", "S2/ZEPHYR"}));
    EXPECT_EQ(names("^2zEpHyR"), names("zephyr"));
    EXPECT_EQ(names("J\xC3\x96RG"), (std::vector<std::string>{"S2/J\xF6rg"}));
    EXPECT_EQ(names("\xC3\xB6rg"), (std::vector<std::string>{"S2/J\xF6rg"}));
    // A match never runs from one name into the next.
    EXPECT_TRUE(names("yrsarge").empty());
    EXPECT_TRUE(names("").empty());
    EXPECT_TRUE(names("^1").empty());
    EXPECT_TRUE(names("nobody").empty());
    EXPECT_EQ(index.Find("sarge").front().game, GAME_QUAKE3);
    EXPECT_EQ(index.Find("jörg").front().game, GAME_ET);
}

} // namespace
} // namespace tarnwick
