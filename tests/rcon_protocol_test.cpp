// The remote consoles' bytes: requests, the print test and payload, the judgement of a reply,
// and the lab's console reading exactly what the browser sends.
#include "core/rcon/rcon_family.h"
#include "core/rcon/rcon_reply.h"
#include "core/rcon/rcon_request.h"
#include "lab/rcon_console.h"
#include "lab/sim_server.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using namespace std::string_literals;

constexpr auto Q3 = RconFamily::Quake3;
constexpr auto D3 = RconFamily::Doom3;

TEST(RconFamily, EveryGameHasOneWithItsColourRule) {
    const std::pair<GameId, RconFamily> cases[] = {
        {GAME_QUAKE3, Q3}, {GAME_ET, Q3},     {GAME_WARSOW, Q3}, {GAME_DOOM3, D3},
        {GAME_PREY, D3},   {GAME_QUAKE4, D3}, {GAME_ETQW, D3},
    };
    for (const auto& [game, family] : cases) {
        // RconFamilyOf() returns an optional, so a game without a family fails here too.
        EXPECT_EQ(RconFamilyOf(game), family) << game;
    }
    EXPECT_EQ(RconColourRule(Q3), ColourRule::Quake3);
    EXPECT_EQ(RconColourRule(D3), ColourRule::Doom3);
}

TEST(RconRequest, BytesOfBothFamilies) {
    // A Quake 3 request is four 0xFF bytes, then rcon, password and command parted by blanks. A
    // Doom 3 request has two 0xFF bytes and ends each of its three strings with a NUL. The s
    // suffix keeps those NULs in the expected bytes; a plain literal would be cut at the first
    // one.
    const struct {
        RconFamily family;
        const char* password;
        const char* command;
        std::string bytes;
    } cases[] = {
        {Q3, "secret", "status", "\xFF\xFF\xFF\xFFrcon secret status"s},
        // Blanks around the command go; blanks inside stay.
        {Q3, "pw", "  say  hello there ", "\xFF\xFF\xFF\xFFrcon pw say  hello there"s},
        {Q3, "\xC3\xA9t\xC3\xA9", "map q3dm17",
         "\xFF\xFF\xFF\xFFrcon \xC3\xA9t\xC3\xA9 map q3dm17"s},
        {D3, "secret", "status", "\xFF\xFFrcon\0secret\0status\0"s},
        // The Doom 3 family's strings are NUL-terminated: blanks and quotes are fine.
        {D3, "two words \"q\"", " kick 3 ", "\xFF\xFFrcon\0two words \"q\"\0kick 3\0"s},
    };
    for (const auto& c : cases) {
        const RconRequest request = BuildRconRequest(c.family, c.password, c.command);
        EXPECT_EQ(request.error, RconRequestError::None) << c.command;
        EXPECT_EQ(request.bytes, c.bytes);
    }
}

TEST(RconRequest, NothingGoesOutThatTheServerWouldMisread) {
    // For Quake 3 the limit covers the text after the 0xFF bytes: the 8 bytes of "rcon pw " and
    // this command make exactly kMaxRconText. Doom 3 measures password and command separately, so
    // there a command of kMaxRconText bytes passes beside a password.
    const std::string longest(kMaxRconText - std::string("rcon pw ").size(), 'x');
    // A line feed inside a command is refused, not trimmed, so status and quit cannot go out
    // together. A quote in a Quake 3 password gets the same error as a blank; Doom 3 accepts both,
    // since its strings end at a NUL.
    const struct {
        RconFamily family;
        std::string password;
        std::string command;
        RconRequestError error;
    } cases[] = {
        {Q3, "pw", "", RconRequestError::EmptyCommand},
        {D3, "pw", "   ", RconRequestError::EmptyCommand},
        {Q3, "pw", "status\nquit", RconRequestError::CommandHasControls},
        {D3, "pw", "say \x1B[2J", RconRequestError::CommandHasControls},
        {Q3, "pw", "say \x7F", RconRequestError::CommandHasControls},
        {Q3, "", "status", RconRequestError::EmptyPassword},
        {D3, "", "status", RconRequestError::EmptyPassword},
        {D3, "p\tw", "status", RconRequestError::PasswordHasControls},
        {Q3, "p\nw", "status", RconRequestError::PasswordHasControls},
        {Q3, "two words", "status", RconRequestError::PasswordHasBlanks},
        {Q3, "quo\"te", "status", RconRequestError::PasswordHasBlanks},
        {Q3, "pw", longest, RconRequestError::None},
        {Q3, "pw", longest + "x", RconRequestError::TooLong},
        {D3, "pw", std::string(kMaxRconText, 'x'), RconRequestError::None},
        {D3, "pw", std::string(kMaxRconText + 1, 'x'), RconRequestError::TooLong},
        {D3, std::string(kMaxRconText + 1, 'p'), "status", RconRequestError::TooLong},
    };
    for (const auto& c : cases) {
        const RconRequest request = BuildRconRequest(c.family, c.password, c.command);
        EXPECT_EQ(request.error, c.error) << c.command.substr(0, 20);
        // A caller may test either field: bytes is empty exactly when there is an error.
        EXPECT_EQ(request.bytes.empty(), c.error != RconRequestError::None);
        EXPECT_EQ(RconRequestErrorText(c.error).empty(), c.error == RconRequestError::None);
    }
}

TEST(RconPrint, OnlyTheFamilysPrintsCarryText) {
    // Quake 3 text runs from the line feed to the end of the datagram. Doom 3 text starts after
    // print, its NUL and four more bytes, and ends at the next NUL or the datagram's end, so
    // "rest" is left out. Those four bytes decide the refusal: 02 00 00 00 is plain output, while
    // 00 00 00 00 and 02 00 00 01 are refusals. With three of them the datagram is no print.
    const struct {
        RconFamily family;
        std::string datagram;
        bool print;
        std::string text;
        bool refusal;
    } cases[] = {
        {Q3, "\xFF\xFF\xFF\xFFprint\nmap: q3dm17\n"s, true, "map: q3dm17\n", false},
        {Q3, "\xFF\xFF\xFF\xFFprint\n"s, true, "", false},
        // NUL bytes inside are the server's text, kept.
        {Q3, "\xFF\xFF\xFF\xFFprint\na\0b"s, true, "a\0b"s, false},
        {Q3, "\xFF\xFF\xFF\xFFprint"s, false, "", false},
        {Q3, "\xFF\xFF\xFF\xFFstatusResponse\n"s, false, "", false},
        {Q3, "\xFF\xFF\xFFprint\nx"s, false, "", false},
        {Q3, "\xFF\xFFprint\0\x02\0\0\0x\0"s, false, "", false},
        {D3, "\xFF\xFFprint\0\x02\0\0\0hello\0"s, true, "hello", false},
        {D3, "\xFF\xFFprint\0\x02\0\0\0no end"s, true, "no end", false},
        {D3, "\xFF\xFFprint\0\x02\0\0\0"s, true, "", false},
        {D3, "\xFF\xFFprint\0\0\0\0\0Bad rcon password.\0rest"s, true, "Bad rcon password.", true},
        {D3, "\xFF\xFFprint\0\x02\0\0\x01x\0"s, true, "x", true},
        {D3, "\xFF\xFFprint\0\x02\0\0"s, false, "", false},
        {D3, "\xFF\xFFprint"s, false, "", false},
        {D3, "\xFF\xFFinfoResponse\0"s, false, "", false},
        {D3, "\xFF\xFF\xFF\xFFprint\nx"s, false, "", false},
        {D3, ""s, false, "", false},
    };
    for (const auto& c : cases) {
        const std::optional<RconPrint> print = ParseRconPrint(c.family, c.datagram);
        ASSERT_EQ(print.has_value(), c.print) << testing::PrintToString(c.datagram);
        if (print) {
            EXPECT_EQ(print->text, c.text);
            EXPECT_EQ(print->refusal, c.refusal);
        }
    }
}

TEST(RconReplyJudgement, WrongPasswordAndRefusal) {
    using Kind = RconReply::Kind;
    // For Quake 3 the whole text is compared once colour codes and line ends are off, so the ^7
    // and \r\n case still matches. Doom 3 goes by the refused flag, not the words: Quake 3's
    // sentence without the flag is output there.
    const struct {
        RconFamily family;
        std::string text;
        bool refused;
        Kind kind;
    } cases[] = {
        {Q3, "Bad rconpassword.\n", false, Kind::WrongPassword},
        {Q3, "^7Bad rconpassword.\r\n", false, Kind::WrongPassword},
        {Q3, "No rconpassword set on the server.\n", false, Kind::Refused},
        {Q3, "map: q3dm17\n", false, Kind::Output},
        {Q3, "", false, Kind::Output},
        // Output that merely mentions the words is output.
        {Q3, "Bad rconpassword.\nmap: q3dm17\n", false, Kind::Output},
        {D3, "Bad rcon password.\n", true, Kind::WrongPassword},
        {D3, "whatever it says", true, Kind::WrongPassword},
        {D3, "Bad rconpassword.\n", false, Kind::Output},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeRconReply(c.family, c.text, c.refused), c.kind) << c.text;
    }
}

TEST(RconReplyText, ColoursStartAfreshOnEveryLine) {
    // Three line feeds give four lines, the last one empty.
    const std::vector<std::vector<ColouredText>> lines =
        RconReplyLines("^1red\nplain^\n^2x^\n", Q3);
    ASSERT_EQ(lines.size(), 4U);
    ASSERT_EQ(lines[0].size(), 1U);
    EXPECT_EQ(lines[0][0].text, "red");
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(lines[0][0].colour, (TextColour{TextColour::Kind::Digit, 1, {}}));
    ASSERT_EQ(lines[1].size(), 1U);
    EXPECT_EQ(lines[1][0].text, "plain^") << "a caret at a line's end swallows no line feed";
    EXPECT_EQ(lines[1][0].colour, TextColour{});
    EXPECT_TRUE(lines[3].empty());
    EXPECT_EQ(PlainRconReply("^1red\nplain^\n^2x^\n", Q3), "red\nplain^\nx^\n");
    // Doom 3 codes take more characters: ^c takes three (900) and ^n takes one (x), which leaves a
    // and b.
    EXPECT_EQ(PlainRconReply("^c900a\n^nxb", D3), "a\nb");
}

// The lab's console reads the browser's requests exactly, and the browser its prints.
TEST(RconLabCrossCheck, TheLabReadsWhatTheBrowserSendsAndBack) {
    // This array and ids are read with the same index, so both must list the games in the same
    // order.
    const lab::LabGame games[] = {lab::LabGame::Quake3, lab::LabGame::ET,   lab::LabGame::Warsow,
                                  lab::LabGame::Doom3,  lab::LabGame::Prey, lab::LabGame::Quake4,
                                  lab::LabGame::ETQW};
    const GameId ids[] = {GAME_QUAKE3, GAME_ET,     GAME_WARSOW, GAME_DOOM3,
                          GAME_PREY,   GAME_QUAKE4, GAME_ETQW};
    for (std::size_t i = 0; i < std::size(games); ++i) {
        const lab::SimServer server = lab::GenerateServer(games[i], 5, static_cast<int>(i));
        const RconFamily family = *RconFamilyOf(ids[i]);
        SCOPED_TRACE(std::string(lab::LabGameName(games[i])));
        // Each server's password is its own draw from the seed.
        EXPECT_EQ(server.rconPassword, lab::DrawRconPassword(games[i], 5, static_cast<int>(i)));
        EXPECT_EQ(server.rconPassword.size(), 10U);
        // Index and seed are changed one at a time, so a draw that ignored either would be caught.
        EXPECT_NE(server.rconPassword, lab::DrawRconPassword(games[i], 5, static_cast<int>(i) + 1));
        EXPECT_NE(server.rconPassword, lab::DrawRconPassword(games[i], 6, static_cast<int>(i)));

        const RconRequest request = BuildRconRequest(family, server.rconPassword, " say hi there ");
        const std::optional<lab::LabRconRequest> read =
            lab::ParseRconRequest(games[i], request.bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->password, server.rconPassword);
        EXPECT_EQ(read->command, "say hi there");

        // Output several datagrams long comes back whole, in order.
        std::string joined;
        // The pieces are joined with nothing between them, so a lost, repeated or swapped datagram
        // shows up as a difference from RconOutput().
        for (const std::string& datagram :
             lab::RconReplies(server, {server.rconPassword, "cvarlist"})) {
            const std::optional<RconPrint> print = ParseRconPrint(family, datagram);
            ASSERT_TRUE(print);
            EXPECT_FALSE(print->refusal);
            joined += print->text;
        }
        EXPECT_EQ(joined, lab::RconOutput(server, "cvarlist"));
        // Short output would leave the splitting and the order untested.
        EXPECT_GT(joined.size(), 2 * lab::kRconChunkBytes);

        // This password has 5 characters and the drawn ones have 10, so it cannot match by chance.
        const std::vector<std::string> refused = lab::RconReplies(server, {"wrong", "status"});
        ASSERT_EQ(refused.size(), 1U);
        const std::optional<RconPrint> print = ParseRconPrint(family, refused.front());
        ASSERT_TRUE(print);
        // One call serves both families: the text decides for Quake 3, the refusal flag for Doom
        // 3.
        EXPECT_EQ(JudgeRconReply(family, print->text, print->refusal),
                  RconReply::Kind::WrongPassword);
    }
}

} // namespace
} // namespace tarnwick
