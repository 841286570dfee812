/*
 * Checks how a server list is turned into XML text, saved to a folder and read back, down to exact
 * bytes, message texts and folder contents. The tests start with the text conversions, go on to
 * the writer and reader in memory, and then run LoadList and SaveList on temporary folders.
 * ListFileText gives the expected text of a list, so many tests compare a saved file with it. A
 * load also leaves state in the master's ListFile(), such as guarded and merged, which a later
 * SaveList on the same master may act on; tests of that state therefore keep one master through
 * the sequence, while round trips load into a fresh one.
 */
#include "core/listfile/list_elements.h"
#include "core/listfile/list_file.h"
#include "core/listfile/parse_error.h"
#include "core/listfile/server_xml.h"
#include "core/listfile/xml_escape.h"
#include "core/text/eight_bit_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/list_file_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {
namespace {

using test::CollectedMessages;
using test::FileSizeLimit;
using test::FolderNames;
using test::ListMaster;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Declares Latin-1, so a raw byte such as \xe9 in a test's text is one character to the parser and
// not a broken UTF-8 sequence.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n";

// A list file with the given server elements.
std::string ListFile(const std::string& servers) {
    // The servers text goes in as it stands, without escaping, so a case can pass broken markup or
    // bare Latin-1 bytes.
    return kDeclaration + "<masterserver host=\"m\" port=\"1\">\r\n" + servers +
           "</masterserver>\r\n";
}

// Keys come in record order, so comparing the result with a list checks the order and the merging
// of records as well as their addresses.
std::vector<std::string> Keys(const MasterServer& master) {
    std::vector<std::string> keys;
    for (const auto& server : master.Servers()) {
        keys.push_back(server->GetAddressKey());
    }
    return keys;
}

// Bytes from 128 up become decimal references, which keeps the output ASCII: \xe9 is 233 and gives
// "&#233;". Bytes below 32 vanish, tab and line ends included, while 127 stays. An ampersand is
// escaped even where it already starts an entity, so "&amp;" becomes "&amp;amp;" and reads back as
// the same five characters.
TEST(XmlEscape, EntitiesReferencesAndDroppedControlBytes) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
        {"&amp;", "&amp;amp;"},
        {"caf\xe9", "caf&#233;"},
        {"\x80\xff", "&#128;&#255;"},
        {"a\tb\r\nc\x01\x1f\x7f", "abc\x7f"},
        {"^1Red\x19\x02", "^1Red"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEscape(c.text), c.escaped) << testing::PrintToString(c.text);
    }
}

// Each decoded character is cut to its low eight bits. The bytes C4 A9 decode to U+0129, whose low
// byte is 0x29, the ")" character; U+0100 leaves 0, which ends the value, so "z" after it is lost.
// Bytes that form no valid sequence are taken over one by one.
TEST(EightBitText, LowEightBitsOfEachCharacterUpToTheFirstZero) {
    const struct {
        std::string utf8;
        std::string text;
    } cases[] = {
        {"abc", "abc"},
        {"caf\xc3\xa9", "caf\xe9"},       // U+00E9
        {"\xc2\x80\xc3\xbf", "\x80\xff"}, // U+0080, U+00FF
        {"a\xc4\x80z", "a"},              // U+0100 has low bits 0: the value ends
        {"\xc4\xa9", ")"},                // U+0129
        {"\xe2\x82\xac", "\xac"},         // U+20AC
        {"\xf4\x8f\xbf\xbf!", "\xff!"},   // U+10FFFF
        {"\xe9x", "\xe9x"},               // not UTF-8: the byte stands for itself
        {"\xc3", "\xc3"},                 // cut short at the end
        {"\xe2\x82", "\xe2\x82"},         // cut short at the end
        {std::string("a\0b", 3), "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EightBitFromUtf8(c.utf8), c.text) << testing::PrintToString(c.utf8);
    }
    // Holds each byte value except 0, which is left out because a zero ends the value.
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    // Going to UTF-8 and back must change nothing: bytes from 128 up become two-byte sequences,
    // and their characters stay below 256, so the low eight bits are the whole character.
    EXPECT_EQ(EightBitFromUtf8(Utf8FromEightBit(all)), all);
}

TEST(ListFileWriter, ServerBlockFollowsTheLineTemplates) {
    Quake3Server server("10.0.0.1", 27960, "de");
    // The ping is held twice, as this field and as a pair in info. The test sets both, and the
    // expected text shows it in the server tag and again among the data elements.
    server.ping = 48;
    server.info.SetInt("ping", 48);
    // Takes in the five characters with named entities, a Latin-1 byte that must become a
    // reference, and a closing tab that must disappear.
    server.info.SetAt("sv_hostname", "A&B <C> \"q\" 'a' \xe9\t");
    server.players.resize(2);
    server.players[0].SetAt("name", "x");
    server.players[0].SetAt("score", "3");
    server.players[0].SetAt("ping", "40");
    server.players[1].SetAt("name", "b<o>t");
    server.players[1].SetAt("bot", "1");
    // The group name is written in lower case, as "clan". The pair set to "0" below marks a server
    // that is not in the group, so no group element is written for "old".
    server.favourites.SetFlag("Clan", 1);
    server.favourites.SetAt("old", "0");
    // A password set here does not appear in the expected text: plain writing of a server leaves
    // it out.
    server.password = "secret";

    std::string text;
    WriteXml(server, text);
    // The whole block is compared, so indentation, CR LF and the order of pairs count too. The
    // ping, nationality and server pairs come before sv_hostname although the test never sets the
    // last two: a new server already has them. Player tags end in " />" with a space, data and
    // group tags in "/>" without one.
    EXPECT_EQ(text, "\t<server host=\"10.0.0.1\" port=\"27960\" ping=\"48\">\r\n"
                    "\t\t<serverinfo>\r\n"
                    "\t\t\t<data key=\"ping\" value=\"48\"/>\r\n"
                    "\t\t\t<data key=\"nationality\" value=\"de\"/>\r\n"
                    "\t\t\t<data key=\"server\" value=\"10.0.0.1:27960\"/>\r\n"
                    "\t\t\t<data key=\"sv_hostname\" "
                    "value=\"A&amp;B &lt;C&gt; &quot;q&quot; &apos;a&apos; &#233;\"/>\r\n"
                    "\t\t</serverinfo>\r\n"
                    "\t\t<players>\r\n"
                    "\t\t\t<player name=\"x\" score=\"3\" ping=\"40\" />\r\n"
                    "\t\t\t<player name=\"b&lt;o&gt;t\" bot=\"1\" />\r\n"
                    "\t\t</players>\r\n"
                    "\t\t<favourites>\r\n"
                    "\t\t\t<group name=\"clan\"/>\r\n"
                    "\t\t</favourites>\r\n"
                    "\t</server>\r\n");
}

// Pins down what is written for lists that are empty and for a record nobody has pinged: ping
// 9999, an empty nationality and no players element. A favourites element appears as soon as a
// favourites pair exists, even if its value is "0" and no group follows.
TEST(ListFileWriter, NoPlayersNoElementAndOnlyNonMembersAnEmptyFavouritesElement) {
    ListMaster master;
    // 70000 - 65536 = 4464, and that number shows up both in the port attribute and in the server
    // pair.
    master.CreateServer("10.0.0.2", 70000); // the port keeps its low 16 bits
    master.CreateServer("10.0.0.3", 27961)->favourites.SetAt("clan", "0");
    // Each server block is followed by an empty line, the last one included, before the closing
    // tag.
    EXPECT_EQ(ListFileText(master),
              kDeclaration + "<masterserver host=\"master.example.org\" port=\"27950\">\r\n"
                             "\t<server host=\"10.0.0.2\" port=\"4464\" ping=\"9999\">\r\n"
                             "\t\t<serverinfo>\r\n"
                             "\t\t\t<data key=\"ping\" value=\"9999\"/>\r\n"
                             "\t\t\t<data key=\"nationality\" value=\"\"/>\r\n"
                             "\t\t\t<data key=\"server\" value=\"10.0.0.2:4464\"/>\r\n"
                             "\t\t</serverinfo>\r\n"
                             "\t</server>\r\n"
                             "\r\n"
                             "\t<server host=\"10.0.0.3\" port=\"27961\" ping=\"9999\">\r\n"
                             "\t\t<serverinfo>\r\n"
                             "\t\t\t<data key=\"ping\" value=\"9999\"/>\r\n"
                             "\t\t\t<data key=\"nationality\" value=\"\"/>\r\n"
                             "\t\t\t<data key=\"server\" value=\"10.0.0.3:27961\"/>\r\n"
                             "\t\t</serverinfo>\r\n"
                             "\t\t<favourites>\r\n"
                             "\t\t</favourites>\r\n"
                             "\t</server>\r\n"
                             "\r\n"
                             "</masterserver>\r\n");
}

// Every byte from 1 to 255, with the XML specials among them.
std::string HostileText() {
    // Starts with a literal "&amp;", which has to come back as five characters; a writer that
    // skipped text already looking escaped would bring back a single ampersand. Byte 0 is left out
    // since it would end the value.
    std::string text = "&amp; <tag> \"quoted\" 'single' ";
    for (int byte = 1; byte < 256; ++byte) {
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::string WithoutControlBytes(std::string text) {
    // The cast matters: where char is signed, bytes from 128 up are negative, would count as less
    // than 32 and would be erased with the control bytes.
    std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 32; });
    return text;
}

// Puts the hostile text into each place that takes free text: host, key, value, player name and
// group name. The expected result is the same text without its control bytes, because the writer
// drops those and the reader cannot bring them back.
TEST(ListFileRoundTrip, HostileTextComesBackExceptControlBytes) {
    const TempFolder folder;
    const std::string hostile = HostileText();
    ListMaster saved;
    GameServer* server = saved.CreateServer("host " + hostile, 27960);
    server->ping = 61;
    server->info.SetInt("ping", 61);
    server->info.SetAt("key " + hostile, "value " + hostile);
    server->info.SetAt("nationality", "\xe9\xe8");
    server->players.resize(1);
    server->players[0].SetAt("name", hostile);
    server->players[0].SetAt("bot", "1");
    server->favourites.SetFlag("Group " + hostile, 1);
    // A plain server after the hostile one shows that the first block ended where it should and
    // did not swallow or break what follows.
    saved.CreateServer("10.0.0.9", 1);
    ASSERT_TRUE(SaveList(saved, folder.path(), nullptr));

    const std::string file = ReadFile(folder / "Q3Servers.xml");
    // Accepts 127 as well, since escaping lets that byte through. Where char is signed, the test
    // for 32 already rejects bytes from 128 up; the cast covers platforms where it is unsigned.
    EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](char c) {
        return c == '\t' || c == '\r' || c == '\n' ||
               (c >= 32 && static_cast<unsigned char>(c) <= 127);
    })) << "the file is plain ASCII";
    // Control bytes are dropped from the values, so the CR and LF characters left in the file are
    // those of the line ends, and their numbers have to match.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'),
              std::count(file.begin(), file.end(), '\r'))
        << "every line ends in CR LF";

    ListMaster loaded;
    CollectedMessages messages;
    ASSERT_TRUE(LoadList(loaded, folder.path(), nullptr, &messages));
    EXPECT_TRUE(messages.texts.empty());
    ASSERT_EQ(loaded.Servers().size(), 2u);
    const GameServer& back = *loaded.Servers()[0];
    const std::string kept = WithoutControlBytes(hostile);
    EXPECT_EQ(back.GetHost(), "host " + kept);
    EXPECT_EQ(back.GetPort(), 27960);
    EXPECT_EQ(back.ping, 61);
    EXPECT_EQ(back.info.Get("key " + kept, "missing"), "value " + kept);
    EXPECT_EQ(back.info.Get("nationality", ""), "\xe9\xe8");
    // The key built from the loaded host would give the same text here, but the pair is read from
    // the file. It is the saved server's key, control bytes removed by the writer.
    EXPECT_EQ(back.info.Get("server", ""), WithoutControlBytes(server->GetAddressKey()))
        << "the stored text is kept";
    ASSERT_EQ(back.players.size(), 1u);
    EXPECT_EQ(back.players[0].Get("name", ""), kept);
    // The reader works out the number of bots from the players' bot pairs; the test itself set no
    // such number on the saved server.
    EXPECT_EQ(back.bots, 1);
    // Group names are kept in lower case, so the lookup uses the lowered name although the group
    // was set as "Group".
    EXPECT_TRUE(back.IsInFavouriteGroup(ToLowerAscii("group " + kept)));
    EXPECT_EQ(loaded.Servers()[1]->GetAddressKey(), "10.0.0.9:1");

    // What was read writes the same file again.
    ASSERT_TRUE(SaveList(loaded, folder.path(), nullptr));
    // The first file has already lost the control bytes, so a second trip has nothing more to lose
    // and must give the same bytes.
    EXPECT_EQ(ReadFile(folder / "Q3Servers.xml"), file);
}

// An IPv6 server's host attribute is the bare address; an IPv4 one is written as always.
TEST(ListFileRoundTrip, IPv6HostsAreBareAddressesBesideUnchangedIPv4Records) {
    // The brackets belong to the address key, where they part the address from the port, and not
    // to the host attribute. The file therefore holds both forms, and a load must build the
    // bracketed key from the bare host.
    const TempFolder folder;
    ListMaster saved;
    saved.CreateServer("2001:db8::7", 27960)->favourites.SetFlag("lan", 1);
    saved.CreateServer("10.0.0.9", 1);
    ASSERT_TRUE(SaveList(saved, folder.path(), nullptr));
    const std::string file = ReadFile(folder / "Q3Servers.xml");
    EXPECT_NE(file.find("\t<server host=\"2001:db8::7\" port=\"27960\" ping=\"9999\">\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("<data key=\"server\" value=\"[2001:db8::7]:27960\"/>"), std::string::npos);
    EXPECT_NE(file.find("\t<server host=\"10.0.0.9\" port=\"1\" ping=\"9999\">\r\n"),
              std::string::npos);

    ListMaster loaded;
    CollectedMessages messages;
    ASSERT_TRUE(LoadList(loaded, folder.path(), nullptr, &messages));
    ASSERT_EQ(loaded.Servers().size(), 2u);
    EXPECT_EQ(loaded.Servers()[0]->GetAddressKey(), "[2001:db8::7]:27960");
    EXPECT_TRUE(loaded.Servers()[0]->IsInFavouriteGroup("lan"));
    // The lookup takes the bare address, as CreateServer does, and has to return the very record
    // held in the list, not an equal one.
    EXPECT_EQ(loaded.FindServer("2001:db8::7", 27960), loaded.Servers()[0].get());
    ASSERT_TRUE(SaveList(loaded, folder.path(), nullptr));
    EXPECT_EQ(ReadFile(folder / "Q3Servers.xml"), file);
}

// One server element of a file, read alone.
struct ReadCase {
    // Shown through SCOPED_TRACE when a check of this case fails.
    const char* what;
    // Markup placed inside the document element, so it may hold several servers or broken ones.
    std::string servers;
    // The address keys expected after reading, in record order.
    std::vector<std::string> keys;
    // Further checks on the list that was read; null where the keys already say enough.
    std::function<void(const MasterServer&)> check;
};

// Each case is read from memory, without a folder, and has to succeed without a message, since odd
// content is tolerated as long as the XML itself parses. In the ports case "70000" gives 4464,
// "x1" has no leading number and gives 0, " 12abc" gives 12, and "-1" wraps to 65535. An empty
// host is accepted there, while a missing host or port attribute drops the element.
TEST(ListFileReader, EdgeCasesOfTheFormat) {
    const ReadCase cases[] = {
        {"favourite attribute without favourites element",
         "<server host=\"1.1.1.1\" port=\"1\" favourite=\"1\"/>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             // The favourite attribute alone puts the server into a group named "favourites", and
             // the next save writes that as an ordinary group element.
             EXPECT_EQ(m.Servers()[0]->favourites.Get("favourites", ""), "1");
             EXPECT_NE(ListFileText(m).find("<group name=\"favourites\"/>"), std::string::npos);
         }},
        {"favourite=\"0\" puts it in no group",
         "<server host=\"1.1.1.1\" port=\"1\" favourite=\"0\"/>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) { EXPECT_EQ(m.Servers()[0]->favourites.GetCount(), 0); }},
        {"no data pairs: ping 9999 whatever the ping attribute says",
         "<server host=\"1.1.1.1\" port=\"1\" ping=\"50\"/>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) { EXPECT_EQ(m.Servers()[0]->ping, 9999); }},
        {"the ping comes from the ping pair",
         "<server host=\"1.1.1.1\" port=\"1\" ping=\"50\"><serverinfo>"
         "<data key=\"PING\" value=\"23\"/></serverinfo></server>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             // The pair wins over the attribute, 23 against 50, and its key is found whatever its
             // case.
             EXPECT_EQ(m.Servers()[0]->ping, 23);
             EXPECT_EQ(m.Servers()[0]->info.Get("ping", ""), "23");
         }},
        {"two elements with one address make one record, with the later one's settings",
         "<server host=\"1.1.1.1\" port=\"1\"/><server host=\"1.1.1.1\" port=\"1\" ping=\"7\">"
         "<serverinfo><data key=\"ping\" value=\"7\"/></serverinfo></server>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             // After the merge, the lookup by address has to lead to the record that stayed in the
             // list.
             EXPECT_EQ(m.FindServer("1.1.1.1", 1), m.Servers()[0].get());
             EXPECT_EQ(m.Servers()[0]->ping, 7);
             // Counts the records merged away, not the addresses concerned: two elements became
             // one record, so 1.
             EXPECT_EQ(m.ListFile().merged, 1u);
         }},
        {"a player with a bot flag",
         "<server host=\"1.1.1.1\" port=\"1\"><players>"
         "<player name=\"a\" score=\"3\" ping=\"0\" bot=\"1\" /><player name=\"b\" bot=\"0\"/>"
         "</players></server>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             const GameServer& s = *m.Servers()[0];
             ASSERT_EQ(s.players.size(), 2u);
             // Attributes become pairs in the order of the file, which is also the order they are
             // written in again.
             EXPECT_EQ(s.players[0].Pairs(),
                       (std::vector<InfoMap::Pair>{
                           {"name", "a"}, {"score", "3"}, {"ping", "0"}, {"bot", "1"}}));
             // A bot pair set to "0" does not count, so of the two players one is a bot.
             EXPECT_EQ(s.bots, 1);
         }},
        {"stored nationality and server pairs replace the made ones",
         "<server host=\"1.1.1.1\" port=\"1\"><serverinfo><data key=\"nationality\" value=\"SE\"/>"
         "<data key=\"server\" value=\"old text\"/></serverinfo></server>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             // Values keep their case; it is keys and group names that are lowered.
             EXPECT_EQ(m.Servers()[0]->info.Get("nationality", ""), "SE");
             EXPECT_EQ(m.Servers()[0]->info.Get("server", ""), "old text");
         }},
        {"references and Latin-1 bytes come back as bytes; a character above 255 ends the value",
         "<server host=\"h&#233;\xe9\" port=\"1\"><serverinfo>"
         "<data key=\"a\" value=\"x&#9;&#x41;&#255;\"/><data key=\"b\" value=\"cut&#256;off\"/>"
         "<data key=\"c\" value=\"raw\ttab\"/></serverinfo></server>",
         {"h\xe9\xe9:1"},
         [](const MasterServer& m) {
             // A tab written as a reference survives reading, unlike the raw tab of pair "c",
             // which the parser turns into a space.
             EXPECT_EQ(m.Servers()[0]->info.Get("a", ""), "x\tA\xff");
             // The reference &#256; is U+0100, whose low eight bits are 0, so the value stops
             // before it and "off" is lost.
             EXPECT_EQ(m.Servers()[0]->info.Get("b", ""), "cut");
             EXPECT_EQ(m.Servers()[0]->info.Get("c", ""), "raw tab"); // XML normalises it
         }},
        {"ports read as leading numbers, low 16 bits",
         "<server host=\"a\" port=\"70000\"/><server host=\"b\" port=\"x1\"/>"
         "<server host=\"c\" port=\" 12abc\"/><server host=\"\" port=\"-1\"/>",
         {"a:4464", "b:0", "c:12", ":65535"},
         nullptr},
        {"broken elements are skipped, the rest kept",
         "<server port=\"1\"/><server host=\"no.port\"/>"
         "<server host=\"1.1.1.1\" port=\"1\"><serverinfo><data key=\"k\"/><data value=\"v\"/>"
         "<data key=\"ok\" value=\"1\"/></serverinfo><favourites><group/><group name=\"G\"/>"
         "</favourites></server>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             const GameServer& s = *m.Servers()[0];
             // A data element needs both key and value. The two incomplete ones add nothing, which
             // leaves the three made pairs and "ok".
             EXPECT_EQ(s.info.GetCount(), 4); // ping, nationality, server, ok
             EXPECT_EQ(s.info.Get("ok", ""), "1");
             // The group without a name is skipped, and "G" is stored as "g".
             EXPECT_EQ(s.favourites.Pairs(), (std::vector<InfoMap::Pair>{{"g", "1"}}));
         }},
        {"a legacy password attribute is read",
         "<server host=\"1.1.1.1\" port=\"1\" password=\"p&amp;w&#233;\"/>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) { EXPECT_EQ(m.Servers()[0]->password, "p&w\xe9"); }},
        {"player attributes that would not write back are left out",
         "<server host=\"1.1.1.1\" port=\"1\"><players><player name=\"a\" \xc4\xbc=\"lt\" "
         "\xc4\x80x=\"nul\" _ok.1=\"y\"/></players></server>",
         {"1.1.1.1:1"},
         [](const MasterServer& m) {
             // The bytes C4 BC are U+013C, cut to 0x3C, which is "<" and would break the tag when
             // written. C4 80 is U+0100, cut to 0, which leaves an empty name. Both attributes are
             // dropped; "_ok.1" is a valid name and stays.
             EXPECT_EQ(m.Servers()[0]->players[0].Pairs(),
                       (std::vector<InfoMap::Pair>{{"name", "a"}, {"_ok.1", "y"}}));
         }},
        {"names match with case; servers are found at any depth, their data as their children",
         "<Server host=\"no\" port=\"1\"/><group><server host=\"deep\" port=\"2\">"
         "<x><serverinfo><data key=\"k\" value=\"v\"/></serverinfo></x>"
         "<serverinfo><Data key=\"K2\" value=\"v\"/><data key=\"k3\" value=\"v\"/>"
         "</serverinfo></server></group>",
         {"deep:2"},
         [](const MasterServer& m) {
             // The serverinfo that holds "k" sits inside another element and is no direct child of
             // the server, so its data is not taken.
             EXPECT_FALSE(m.Servers()[0]->info.Contains("k"));
             // Element names are compared with case, so "Data" is not a data element, although the
             // key inside it would have been lowered.
             EXPECT_FALSE(m.Servers()[0]->info.Contains("k2"));
             EXPECT_EQ(m.Servers()[0]->info.Get("k3", ""), "v");
         }},
        {"a server nested in a server is a record of its own, and only its own data is its",
         "<server host=\"outer\" port=\"1\"><serverinfo><data key=\"a\" value=\"1\"/>"
         "</serverinfo><players><player name=\"o\"/></players>"
         "<favourites><group name=\"g1\"/></favourites>"
         "<server host=\"inner\" port=\"2\"><serverinfo><data key=\"b\" value=\"2\"/>"
         "</serverinfo><players><player name=\"i\"/></players>"
         "<favourites><group name=\"g2\"/></favourites></server></server>",
         {"outer:1", "inner:2"},
         [](const MasterServer& m) {
             // The outer server comes first because records follow the order of the start tags.
             // Neither may pick up the other's pairs, players or groups, which a search through
             // all descendants would cause.
             const GameServer& outer = *m.Servers()[0];
             const GameServer& inner = *m.Servers()[1];
             EXPECT_TRUE(outer.info.Contains("a"));
             EXPECT_FALSE(outer.info.Contains("b"));
             EXPECT_EQ(outer.players.size(), 1u);
             EXPECT_EQ(outer.favourites.Pairs(), (std::vector<InfoMap::Pair>{{"g1", "1"}}));
             EXPECT_FALSE(inner.info.Contains("a"));
             EXPECT_EQ(inner.players.size(), 1u);
             EXPECT_EQ(inner.favourites.Pairs(), (std::vector<InfoMap::Pair>{{"g2", "1"}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The UTF-8 case is parsed without the Latin-1 declaration.
        const bool utf8 = c.servers.find("\xc4") != std::string::npos;
        // Under the Latin-1 declaration C4 BC would be two characters, and the names above 255
        // that this case needs could not occur.
        const std::string file = utf8 ? "<list>" + c.servers + "</list>" : ListFile(c.servers);
        ListMaster master;
        CollectedMessages messages;
        ASSERT_TRUE(ReadListText(master, file, "file:///t.xml", nullptr, &messages));
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(Keys(master), c.keys);
        // Records read from a file do not count as new servers.
        EXPECT_TRUE(master.NewServers().empty());
        // EXPECT_EQ lets the test go on after a mismatch, so an empty list must not reach the
        // checks, which index the first record.
        if (c.check && !master.Servers().empty()) {
            c.check(master);
        }
    }
}

// Large lists are read element by element when the file has the plain shape the program
// writes; whatever the shape, the records (or the failure) are those of reading the file whole.
TEST(ListFileReader, ElementByElementReadsWhatTheWholeDocumentHolds) {
    // Carries an entity and a reference, so a difference in decoding between the two ways of
    // reading would show in the compared text.
    const std::string server =
        "<server host=\"1.1.1.1\" port=\"1\"><serverinfo><data key=\"a\" value=\"x&gt;&#233;\"/>"
        "</serverinfo></server>";
    // The byte E9 means one thing under the Latin-1 declaration and is malformed UTF-8 otherwise,
    // so an element parsed on its own must still be read in the encoding of the whole file.
    const std::string latin1 = "<server host=\"h\xe9\" port=\"2\"/>";
    const std::string root = "<masterserver host=\"m\" port=\"1\">";
    // A cut looks at the shape of the file and does not promise that it parses: a broken server
    // element can still be cut and then fails when it is read. Among the shapes refused are a
    // document type, loose text, a second document element, an unclosed root and zero bytes.
    const struct {
        const char* what;
        std::string bytes;
        bool cut; // read element by element
    } cases[] = {
        {"as written", ListFile(server + "\r\n" + latin1 + "\r\n"), true},
        {"without a declaration", root + server + "</masterserver>", true},
        {"comments and blanks between and after",
         ListFile("<!-- a > b -->\r\n" + server) + "<!--x-->\n", true},
        {"an empty document element", kDeclaration + "<masterserver/>", true},
        {"servers inside another element, and nested",
         ListFile("<group>" + server + "<x>" + latin1 +
                  "</x></group><server host=\"3\" port=\"3\">" + latin1 + "</server>"),
         true},
        {"a quoted \">\" and \"/>\", sections and instructions inside an element",
         ListFile("<server host=\"a/>\" port=\"4\"><![CDATA[</server>]]><?pi x?><!--</server>-->"
                  "</server>"),
         true},
        {"a UTF-8 declaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + root + latin1 + "</masterserver>", true},
        {"a document type",
         kDeclaration + "<!DOCTYPE masterserver>" + root + server + "</masterserver>", false},
        {"text among the elements", ListFile(server + "text" + latin1), false},
        {"a second document element",
         ListFile(server) + "<masterserver>" + latin1 + "</masterserver>", false},
        {"an instruction after the document element", ListFile(server) + "<?pi?>", false},
        {"a broken element after good ones", ListFile(server + latin1 + "<server host=\"x\" <b/>"),
         true},
        {"mismatched tags in an element", ListFile(server + "<server><a></b></server>"), true},
        {"an unknown reference", ListFile(server + "<server host=\"&nope;\" port=\"1\"/>"), true},
        {"a broken start tag of the document element",
         kDeclaration + "<masterserver host=>" + server + "</masterserver>", false},
        {"unclosed", kDeclaration + root + server, false},
        {"a zero byte after the document element", ListFile(server) + std::string(1, '\0') + "junk",
         false},
        {"a zero byte in a comment", ListFile("<!-- a" + std::string(1, '\0') + " -->" + server),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutListElements(c.bytes).has_value(), c.cut);
        ListMaster whole;
        pugi::xml_document document;
        // The parser's own verdict on the whole document is the reference, so the table does not
        // say which cases fail.
        const bool parses = document.load_buffer(c.bytes.data(), c.bytes.size());
        if (parses) {
            // This repeats by hand what ReadListText has to amount to. The merge is needed because
            // some cases name an address twice: the one with nested servers holds the same Latin-1
            // server in two places.
            ReadServers(whole, document.document_element(), {});
            whole.MergeDuplicateRecords();
        }
        ListMaster read;
        CollectedMessages messages;
        EXPECT_EQ(ReadListText(read, c.bytes, "file:///t.xml", nullptr, &messages), parses);
        // If the document does not parse, the reference list stays empty. The good servers ahead
        // of a broken element must then not show up in the other list either.
        EXPECT_EQ(ListFileText(read), ListFileText(whole));
        // A failure is reported once, not once for each element that was cut.
        EXPECT_EQ(messages.texts.size(), parses ? 0U : 1U);
    }
}

// Fixes the exact message for each kind of failure, position included, and that a failed load adds
// no server.
TEST(ListFileReader, FilesThatDoNotParseGiveTheParseErrorMessageAndNoRecord) {
    const TempFolder folder;
    const std::string url = FileUrl(folder / "Q3Servers.xml");
    // The cut at 276 bytes falls right after "val", on the eleventh line. Three tabs, "<data", "
    // key" with its value and " val" make 20 bytes there, so the error is at position 21. Changing
    // the text ahead of it shifts the cut and breaks that number.
    const std::string truncated =
        ListFile("\t<server host=\"\xe9\xe9\" port=\"1\" ping=\"2\">\r\n\t\t<serverinfo>\r\n"
                 "\t\t\t<data key=\"a\" value=\"b\"/>\r\n\t\t</serverinfo>\r\n\t</server>\r\n\r\n"
                 "\t<server host=\"1.2.3.4\" port=\"2\" ping=\"3\">\r\n\t\t<serverinfo>\r\n"
                 "\t\t\t<data key=\"a\" val")
            .substr(0, 276);
    // Lines and positions count from 1, and a tab or a Latin-1 letter takes one position. For the
    // mismatched tags position 8 is the "c" of the closing tag, after two spaces and "<b></". In
    // the case with a bad tag it is 29, the stray "<"; counting each \xe9 as two would give 31.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "",
         "Failed at the start of the file.\nDoes the file exist?\n\nFile: " + url +
             "\n\nNo document element found"},
        {"not XML", "hello", "File: " + url + "\n\nLine: 1\nPos:  6\n\nNo document element found"},
        {"mismatched tags", "<a>\n  <b></c>\n</a>",
         "File: " + url + "\n\nLine: 2\nPos:  8\n\nStart-end tags mismatch"},
        {"bad tag after Latin-1 bytes",
         kDeclaration + "<masterserver>\r\n\t<server host=\"\xe9\xe9\" port=\"1\" <bad/>\r\n"
                        "</masterserver>\r\n",
         "File: " + url + "\n\nLine: 3\nPos:  29\n\nError parsing start element tag"},
        {"truncated in an attribute", truncated,
         "File: " + url + "\n\nLine: 11\nPos:  21\n\nError parsing element attribute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "Q3Servers.xml", c.bytes);
        ListMaster master;
        CollectedMessages messages;
        EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
        EXPECT_TRUE(master.Servers().empty());
        // An empty file holds nothing to keep.
        const std::string kept = (folder / "Q3Servers.xml.unreadable").string();
        // The note about the copy is expected only for a file with content.
        const std::string note =
            c.bytes.empty() ? "" : "\n\nThe file as it was is kept as " + kept + ".";
        // Comparing the whole vector also checks that there is exactly one message.
        EXPECT_EQ(messages.texts, std::vector<std::string>{c.message + note});
        // Frees the name for the next case, whose copy would otherwise be called ".unreadable.1".
        // For the empty file there is nothing to remove, which is no error.
        std::filesystem::remove(kept);
    }
}

// A file that does not parse is copied aside before the next save replaces it, so a broken
// list (favourites and all) is never lost; the message names the copy.
TEST(ListFileReader, AFileThatDoesNotParseIsKeptBeforeASaveReplacesIt) {
    ListMaster saved;
    for (int i = 0; i < 20; ++i) {
        GameServer* server = saved.CreateServer("10.0.0." + std::to_string(i), 27960);
        server->info.SetAt("sv_hostname", "server " + std::to_string(i));
        server->favourites.SetFlag("Favourites", 1);
    }
    const std::string whole = ListFileText(saved);
    // The bytes come from a simple generator with a fixed start, so each run tests the same
    // content. The arithmetic wraps at 32 bits, and the shift by 23 takes the byte from the upper
    // bits of the state.
    std::string random(4096, '\0');
    std::uint32_t state = 12345;
    for (char& byte : random) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"random bytes", random},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the first copy always gets the name without a
        // number.
        const TempFolder folder;
        const std::filesystem::path file = folder / "Q3Servers.xml";
        const std::string kept = file.string() + ".unreadable";
        WriteFile(file, c.bytes);
        CollectedMessages messages;
        {
            ListMaster master;
            EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
            // Loading it again keeps no second copy of the same bytes.
            EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
            master.CreateServer("10.9.9.9", 27960);
            // Saving is allowed after the failed loads because a copy of the old bytes exists by
            // then.
            ASSERT_TRUE(SaveList(master, folder.path(), nullptr));
        }
        // One message from each of the two loads, and both must name the same copy.
        ASSERT_EQ(messages.texts.size(), 2u);
        for (const std::string& text : messages.texts) {
            EXPECT_TRUE(text.ends_with("\n\nThe file as it was is kept as " + kept + ".")) << text;
        }
        EXPECT_EQ(ReadFile(kept), c.bytes);
        // The list file now holds the new list, so the copy is the one place that still has the
        // old bytes.
        EXPECT_NE(ReadFile(file), c.bytes);
        EXPECT_EQ(FolderNames(folder.path()),
                  (std::vector<std::string>{"Q3Servers.xml", "Q3Servers.xml.unreadable"}));

        // Another broken file later gets a name of its own; the first copy stays.
        WriteFile(file, c.bytes + "<broken again");
        ListMaster again;
        EXPECT_FALSE(LoadList(again, folder.path(), nullptr, &messages));
        // The content differs from the first copy, so it must not be taken for the same file, and
        // the plain name is in use: the next one is ".unreadable.1".
        EXPECT_EQ(ReadFile(kept + ".1"), c.bytes + "<broken again");
        EXPECT_EQ(ReadFile(kept), c.bytes);
    }
}

// A list file this user may not read cannot be copied, so it is moved aside whole. Runs in a
// child that is not root, since root reads any file.
TEST(ListFileReader, AFileThatCannotBeReadIsMovedAside) {
    // The child reports through its exit code: 0 for the expected outcome, 1 for a wrong one, 2 if
    // it could not give up root, 3 if it could not make its folder. It makes the folder after the
    // change of user, so that it owns it and may rename files in it. The moved file still has mode
    // 0, so it is made readable again before its content is compared.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 &&
                (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
                // The group is changed before the user, since a process that has given up root may
                // no longer switch groups. Leaving through _Exit runs no destructors, which is why
                // the child uses a plain folder and removes it by hand.
                std::_Exit(2);
            }
            std::string pattern =
                (std::filesystem::temp_directory_path() / "tarnwickXXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                std::_Exit(3);
            }
            const std::filesystem::path folder = pattern;
            const std::filesystem::path file = folder / "Q3Servers.xml";
            WriteFile(file, "<masterserver/>");
            ::chmod(file.c_str(), 0);
            ListMaster master;
            CollectedMessages messages;
            const bool loaded = LoadList(master, folder, nullptr, &messages);
            const std::filesystem::path kept = folder / "Q3Servers.xml.unreadable";
            ::chmod(kept.c_str(), 0600);
            const bool keptWhole =
                !std::filesystem::exists(file) && ReadFile(kept) == "<masterserver/>" &&
                messages.texts.size() == 1 &&
                messages.texts[0].ends_with("Permission denied\n\nThe file as it was is kept as " +
                                            kept.string() + ".");
            std::filesystem::remove_all(folder);
            std::_Exit(!loaded && keptWhole ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ListFileReader, MissingFileIsSilentAndAnUnreadableOneSaysSo) {
    const TempFolder folder;
    ListMaster master;
    CollectedMessages messages;
    // A missing file is the normal state before the first save, so the load returns false but
    // reports nothing.
    EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
    EXPECT_TRUE(messages.texts.empty());

    // A folder with the file's name exists but cannot be read as a file, and this fails even for
    // root, which a file mode would not.
    std::filesystem::create_directory(folder / "Q3Servers.xml");
    EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
    EXPECT_EQ(
        messages.texts,
        std::vector<std::string>{
            "Failed at the start of the file.\nDoes the file exist?\n\nFile: " +
            FileUrl(folder / "Q3Servers.xml") +
            "\n\nIs a directory\n\nNo copy of the file could be kept (it is not a regular "
            "file), so Tarnwick does not replace it: this list is not saved until the file is "
            "moved elsewhere."});
    // The list is now guarded: with no copy kept, a save may not put anything in the place of what
    // is there.
    EXPECT_TRUE(master.ListFile().guarded);
}

TEST(ListFileReader, LocationIsAFileUrl) {
    // A space, a percent sign and the byte E9 become %20, %25 and %E9, while slashes stay. The
    // "./" step is removed from the path.
    EXPECT_EQ(FileUrl("/data/My Lists/a%b\xe9/./Q3Servers.xml"),
              "file:///data/My%20Lists/a%25b%E9/Q3Servers.xml");
}

TEST(ListFileSave, ReplacesTheFileWholeAndLeavesNothingElse) {
    const TempFolder folder;
    ListMaster master;
    // The password is put in by the program and not read from a file, and no store is given, so
    // the saved text must not contain it.
    master.CreateServer("10.0.0.1", 27960)->password = "never in the file";
    ASSERT_TRUE(SaveList(master, folder / "new" / "folder", nullptr)) << "missing folders are made";
    EXPECT_EQ(ReadFile(folder / "new" / "folder" / "Q3Servers.xml"), ListFileText(master));

    master.CreateServer("10.0.0.2", 27960);
    ASSERT_TRUE(SaveList(master, folder.path(), nullptr));
    // The second save goes over a file that already exists, and it must leave no further name in
    // the folder.
    ASSERT_TRUE(SaveList(master, folder.path(), nullptr));
    // The names are in byte order, so the capital "Q" comes before "new", the folder made by the
    // first save.
    EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"Q3Servers.xml", "new"}));
    const std::string file = ReadFile(folder / "Q3Servers.xml");
    EXPECT_EQ(file, ListFileText(master));
    EXPECT_EQ(file.find("password"), std::string::npos);
    EXPECT_EQ(file.find("never"), std::string::npos);
}

// A store that answers but keeps nothing, as a Secret Service that refuses every write.
class RefusingStore : public PasswordStore {
public:
    // Answering true is what sets this apart from having no store: a save gets as far as trying to
    // hand over the passwords.
    bool IsAvailable() override { return true; }
    // Nothing comes from the store, so a password found after a load can only be from the file.
    PasswordMap LoadPasswords(const std::string& /*listFileName*/) override { return {}; }
    bool SaveChanges(const std::string& /*listFileName*/,
                     const PasswordChanges& /*changes*/) override {
        // Reports that the changes were not stored, so the file has to go on holding the passwords
        // it had.
        return false;
    }
};

// A password read from the legacy attribute stays in the file until a store takes it: with no
// store, and with one that refuses it. A password changed or typed since is never written.
TEST(ListFileSave, LegacyPasswordsStayInTheFileUntilAStoreTakesThem) {
    RefusingStore refusing;
    // With a null pointer there is nowhere to put a password, and with the other store the attempt
    // fails; the file must come out the same.
    PasswordStore* const stores[] = {nullptr, &refusing};
    for (PasswordStore* store : stores) {
        SCOPED_TRACE(store == nullptr ? "no store" : "a store that refuses");
        const TempFolder folder;
        // One record for each course a password can take: left alone, changed, cleared, and typed
        // where the file had none.
        WriteFile(folder / "Q3Servers.xml",
                  ListFile("<server host=\"10.0.0.1\" port=\"1\" password=\"s&amp;cr&#233;t\"/>"
                           "<server host=\"10.0.0.2\" port=\"1\" password=\"old\"/>"
                           "<server host=\"10.0.0.3\" port=\"1\" password=\"gone\"/>"
                           "<server host=\"10.0.0.4\" port=\"1\"/>"));
        {
            ListMaster master;
            ASSERT_TRUE(LoadList(master, folder.path(), store, nullptr));
            master.FindServer("10.0.0.2", 1)->password = "changed";
            master.FindServer("10.0.0.3", 1)->password.clear();
            master.FindServer("10.0.0.4", 1)->password = "typed";
            // The save itself succeeds even when the store refuses the passwords.
            ASSERT_TRUE(SaveList(master, folder.path(), store));
        }
        const std::string file = ReadFile(folder / "Q3Servers.xml");
        // The attribute comes back after the ping, escaped like other text: the ampersand as an
        // entity and byte E9 as &#233;.
        EXPECT_NE(file.find("<server host=\"10.0.0.1\" port=\"1\" ping=\"9999\" "
                            "password=\"s&amp;cr&#233;t\">\r\n"),
                  std::string::npos);
        // Neither the old value nor the new one of a changed password may be left in the file,
        // since the old one no longer applies and the new one did not come from the file.
        for (const char* never : {"old", "changed", "gone", "typed"}) {
            EXPECT_EQ(file.find(never), std::string::npos) << never;
        }
        ListMaster again;
        ASSERT_TRUE(LoadList(again, folder.path(), store, nullptr));
        EXPECT_EQ(again.FindServer("10.0.0.1", 1)->password, "s&cr\xe9t");
        // The changed password is gone after a reload, as no store took it and the file does not
        // hold it.
        EXPECT_EQ(again.FindServer("10.0.0.2", 1)->password, "");
    }
}

// Saving a list too big for the disk (a file size limit cuts the write short) or into a place
// where the file cannot go leaves the old file as it was and no temporary file.
TEST(ListFileSave, AFailedSaveNeverReplacesTheOldFile) {
    const TempFolder folder;
    ListMaster small;
    small.CreateServer("10.0.0.1", 27960);
    ASSERT_TRUE(SaveList(small, folder.path(), nullptr));
    const std::string good = ReadFile(folder / "Q3Servers.xml");

    ListMaster large;
    for (int i = 0; i < 2000; ++i) {
        large.CreateServer("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), i);
    }
    // Makes sure that the text really exceeds the limit of 64 * 1024 = 65536 bytes used below;
    // otherwise the save would succeed and the case would test nothing.
    ASSERT_GT(ListFileText(large).size(), 100'000u);

    {
        SCOPED_TRACE("the disk fills up mid-write");
        std::string reason;
        bool saved = true;
        {
            // The limit lasts for this inner block only, so it is lifted before the checks that
            // follow.
            const FileSizeLimit limit(64 * 1024);
            saved = SaveList(large, folder.path(), nullptr, &reason);
        }
        EXPECT_FALSE(saved);
        // The system's own error text is handed on as the reason.
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(ReadFile(folder / "Q3Servers.xml"), good);
        // The partly written temporary file must be gone as well.
        EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"Q3Servers.xml"});
    }
    {
        SCOPED_TRACE("the folder is a file");
        test::WriteFile(folder / "plain", "x");
        // The folder cannot be made because a plain file has its name, and that file must not be
        // removed to make way.
        EXPECT_FALSE(SaveList(large, folder / "plain", nullptr));
        EXPECT_EQ(ReadFile(folder / "plain"), "x");
    }
    {
        SCOPED_TRACE("a folder stands where the file goes");
        const TempFolder other;
        std::filesystem::create_directory(other / "Q3Servers.xml");
        // Something inside the folder proves that the failed save neither emptied nor replaced it.
        test::WriteFile(other / "Q3Servers.xml" / "inside", "kept");
        std::string reason;
        EXPECT_FALSE(SaveList(large, other.path(), nullptr, &reason));
        EXPECT_EQ(reason, "Is a directory");
        EXPECT_EQ(ReadFile(other / "Q3Servers.xml" / "inside"), "kept");
        EXPECT_EQ(FolderNames(other.path()), std::vector<std::string>{"Q3Servers.xml"});
    }
}

// When no copy of a file that does not parse can be kept (the disk is nearly full), nothing
// replaces the file: every save is refused, saying why, until the file is moved away.
TEST(ListFileReader, AnUnreadableFileThatCannotBeCopiedIsNeverReplaced) {
    const TempFolder folder;
    const std::filesystem::path file = folder / "Q3Servers.xml";
    // The 8192 spaces make the file larger than the limit of 4096 bytes, so a copy of it cannot be
    // written in full, while reading it is not affected.
    const std::string broken =
        ListFile("<server host=\"10.0.0.1\" port=\"1\">") + std::string(8192, ' ') + "<unclosed";
    WriteFile(file, broken);
    ListMaster master;
    CollectedMessages messages;
    {
        // The limit applies during the load, when the copy is attempted. It is gone before the
        // saves below, so their refusal comes from the guarded state and not from a write cut
        // short.
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].ends_with(
        "\n\nNo copy of the file could be kept (File too large), so Tarnwick does not replace it: "
        "this list is not saved until the file is moved elsewhere."))
        << messages.texts[0];
    // The two flags differ: unreadable says that the load failed, guarded that no copy could be
    // kept and saving is barred.
    EXPECT_TRUE(master.ListFile().unreadable);
    EXPECT_TRUE(master.ListFile().guarded);

    master.CreateServer("10.0.0.2", 27960);
    std::string reason;
    EXPECT_FALSE(SaveList(master, folder.path(), nullptr, &reason));
    // The reason repeats why the copy failed and tells the user what to do, and the reason
    // argument may also be left out, as in the next call.
    EXPECT_EQ(reason, "the file there could not be read and no copy of it could be kept (File too "
                      "large); move it elsewhere so that the list can be saved");
    EXPECT_FALSE(SaveList(master, folder.path(), nullptr));
    EXPECT_EQ(ReadFile(file), broken);
    // The failed copy left no partial file behind, neither under the copy's name nor under a
    // temporary one.
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"Q3Servers.xml"});

    std::filesystem::rename(file, folder / "moved.xml");
    // With the file moved away there is nothing left to protect, so the same master may save
    // again, and doing so clears the guarded flag.
    ASSERT_TRUE(SaveList(master, folder.path(), nullptr));
    EXPECT_FALSE(master.ListFile().guarded);
    EXPECT_EQ(ReadFile(file), ListFileText(master));
    ASSERT_TRUE(SaveList(master, folder.path(), nullptr)) << "its own file it replaces again";
}

// With ".unreadable" to ".unreadable.99" all taken by other files, the oldest copy makes room.
TEST(ListFileReader, WithAHundredCopiesTheOldestIsReplaced) {
    const TempFolder folder;
    const std::filesystem::path file = folder / "Q3Servers.xml";
    const auto now = std::filesystem::file_time_type::clock::now();
    // Takes up all the names a copy can have, the plain one and ".1" to ".99", each with other
    // content, so that none can pass for a copy of the broken file.
    for (int i = 0; i < 100; ++i) {
        std::string name = "Q3Servers.xml.unreadable";
        if (i > 0) {
            name += '.';
            name += std::to_string(i);
        }
        // The copy numbered 37 is set 100 hours back and the rest between 1 and 7 hours, so age
        // and not number decides: neither the first nor the last name is the oldest.
        const std::filesystem::path copy = folder / name;
        WriteFile(copy, "copy " + std::to_string(i));
        // The 37th is the oldest.
        std::filesystem::last_write_time(copy, now - std::chrono::hours(i == 37 ? 100 : 1 + i % 7));
    }
    WriteFile(file, "<broken");
    ListMaster master;
    CollectedMessages messages;
    EXPECT_FALSE(LoadList(master, folder.path(), nullptr, &messages));
    const std::filesystem::path oldest = folder / "Q3Servers.xml.unreadable.37";
    EXPECT_EQ(ReadFile(oldest), "<broken");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].ends_with("kept as " + oldest.string() + "."));
    // Since a copy could be kept, saving stays allowed.
    EXPECT_FALSE(master.ListFile().guarded);
    // The 100 copies and the list file itself: one copy was overwritten and none was added.
    EXPECT_EQ(FolderNames(folder.path()).size(), 101u);
}

// A save killed midway leaves its temporary file; the next load of that list removes those of
// processes that no longer run, and keeps those of one that still writes.
TEST(ListFileReader, TemporaryFilesOfKilledSavesAreRemovedOnLoad) {
    // Makes a process number that belongs to no running process: the child ends at once.
    const pid_t dead = ::fork();
    if (dead == 0) {
        // Leaves without running the exit handlers or flushing the buffers that the child shares
        // in copy with the test program.
        std::_Exit(0);
    }
    ASSERT_GT(dead, 0);
    int status = 0;
    // Until it has been waited for, an ended child still holds its process number and could look
    // alive to the clean-up.
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    const std::string gone = std::to_string(dead);
    const std::string running = std::to_string(::getpid());

    const TempFolder folder;
    WriteFile(folder / "Q3Servers.xml", ListFile("<server host=\"10.0.0.1\" port=\"1\"/>"));
    // The last number of the name may be anything, and the leftovers of an interrupted
    // ".unreadable" copy go as well.
    const std::vector<std::string> removed = {".Q3Servers.xml.tmp-" + gone + "-0",
                                              ".Q3Servers.xml.tmp-" + gone + "-17",
                                              ".Q3Servers.xml.unreadable.tmp-" + gone + "-0"};
    // Names that come close but must stay: another list's file, one of a process still running,
    // one with a letter before the number, one without the last number, and one without the
    // leading dot.
    const std::vector<std::string> kept = {
        ".ETServers.xml.tmp-" + gone + "-0", ".Q3Servers.xml.tmp-" + running + "-0",
        ".Q3Servers.xml.tmp-x" + gone + "-0", ".Q3Servers.xml.tmp-" + gone,
        "Q3Servers.xml.tmp-" + gone + "-0"};
    for (const auto& name : removed) {
        WriteFile(folder / name, "half a list");
    }
    for (const auto& name : kept) {
        WriteFile(folder / name, "someone else's");
    }
    ListMaster master;
    ASSERT_TRUE(LoadList(master, folder.path(), nullptr, nullptr));
    // What is left must be exactly the kept names and the list file. They are sorted to match the
    // order of FolderNames.
    std::vector<std::string> left = kept;
    left.push_back("Q3Servers.xml");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(FolderNames(folder.path()), left);
}

// A file that names an address several times (older versions appended records) reads as one
// record per address: in the place of the first, in every favourite group of any of them, with
// the settings of the last one that answered.
TEST(ListFileReader, RecordsOfOneAddressAreMergedIntoOne) {
    const TempFolder folder;
    WriteFile(folder / "Q3Servers.xml",
              ListFile("<server host=\"10.0.0.1\" port=\"1\"><serverinfo>"
                       "<data key=\"ping\" value=\"40\"/><data key=\"sv_hostname\" value=\"old\"/>"
                       "</serverinfo><favourites><group name=\"clan\"/></favourites></server>"
                       "<server host=\"10.0.0.2\" port=\"1\"/>"
                       "<server host=\"10.0.0.1\" port=\"1\" password=\"pw\"><serverinfo>"
                       "<data key=\"ping\" value=\"30\"/><data key=\"sv_hostname\" value=\"new\"/>"
                       "</serverinfo><players><player name=\"a\"/></players>"
                       "<favourites><group name=\"friends\"/></favourites></server>"
                       "<server host=\"10.0.0.1\" port=\"1\"><favourites><group name=\"clan\"/>"
                       "</favourites></server>"
                       "<server host=\"10.0.0.1\" port=\"1\"/>"));
    ListMaster master;
    ASSERT_TRUE(LoadList(master, folder.path(), nullptr, nullptr));
    EXPECT_EQ(Keys(master), (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:1"}));
    EXPECT_EQ(master.ListFile().merged, 3u);
    const GameServer& merged = *master.Servers()[0];
    EXPECT_EQ(master.FindServer("10.0.0.1", 1), &merged);
    // "clan" is named by two of the elements and appears once; "friends" comes from another.
    EXPECT_EQ(merged.favourites.Pairs(),
              (std::vector<InfoMap::Pair>{{"clan", "1"}, {"friends", "1"}}));
    // The two elements after this one have no data pairs and so no ping, and they must not
    // overwrite the name, ping, players and password taken from the last one that has them.
    EXPECT_EQ(merged.info.Get("sv_hostname", ""), "new");
    EXPECT_EQ(merged.ping, 30);
    EXPECT_EQ(merged.players.size(), 1u);
    EXPECT_EQ(merged.password, "pw");

    // Taken out of a group, it stays out: no other record of it still holds the group.
    master.Servers()[0]->favourites.Remove("clan");
    ASSERT_TRUE(SaveList(master, folder.path(), nullptr));
    ListMaster again;
    ASSERT_TRUE(LoadList(again, folder.path(), nullptr, nullptr));
    // The save wrote one element for each address, so the second load finds nothing to merge and
    // nothing that could bring the removed group back.
    EXPECT_EQ(again.ListFile().merged, 0u);
    EXPECT_FALSE(again.Servers()[0]->IsInFavouriteGroup("clan"));
}

} // namespace
} // namespace tarnwick
