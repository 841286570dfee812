/*
 * Checks how the Quake 3, ET and Warsow masters ask for server lists and turn the answers into
 * records. Some tests hand datagrams straight to MergeReply, built from the helpers below or read
 * from captures, and compare the addresses in NewServers and Servers. The fixture tests run
 * QueryMaster against a scripted peer on a loopback socket. MergeReply returns true when an EOF
 * marker says that the list is complete; EOT closes one datagram and leaves the answer open. An
 * address already known adds no record, whichever kind of answer names it.
 */
#include "core/masters/et_master.h"
#include "core/masters/extended_list_reply.h"
#include "core/masters/quake3_master.h"
#include "core/masters/warsow_master.h"
#include "core/transport/address_text.h"
#include "tests/support/fixtures.h"
#include "tests/support/udp_master_peer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <set>

namespace tarnwick {
namespace {

using test::ReadCapture;
using test::UdpMasterPeer;

// Four address bytes and the port, big-endian.
std::string Entry(int a, int b, int c, int d, int port) {
    // The casts keep the low byte: port 27960 is 0x6D38 and becomes 6D 38. The initializer list
    // makes a string of exactly six bytes, zeros included.
    return {static_cast<char>(a), static_cast<char>(b),         static_cast<char>(c),
            static_cast<char>(d), static_cast<char>(port >> 8), static_cast<char>(port)};
}

// 22 bytes: four of FF and the 18 letters of the keyword. The cases below that change a header
// pass this length by hand, because a zero byte would end the literal early.
const std::string kHeader = "\xFF\xFF\xFF\xFFgetserversResponse";
// The length is given because the text contains zero bytes. With seven bytes the marker is as long
// as a separator and its entry, so it sits where the next entry would.
const std::string kEot("\\EOT\0\0\0", 7);
const std::string kEof("\\EOF\0\0\0", 7);

// Header, then each entry behind its separator, then the tail.
std::string Reply(const std::vector<std::string>& entries, const std::string& tail = kEot,
                  const std::string& header = kHeader) {
    std::string reply = header;
    for (const std::string& entry : entries) {
        reply += '\\' + entry;
    }
    return reply + tail;
}

// Keeps the order of the records, so the comparisons also check that servers are listed in the
// order they were received.
std::vector<std::string> Keys(const std::vector<GameServer*>& servers) {
    std::vector<std::string> keys;
    for (const GameServer* server : servers) {
        keys.push_back(server->GetAddressKey());
    }
    return keys;
}

using Keys_ = std::vector<std::string>;

TEST(Quake3Master, RequestsPortsAndFiles) {
    Quake3Master quake3("127.0.0.1", 27950, nullptr);
    ETMaster et("127.0.0.1", 27950, nullptr);
    WarsowMaster warsow("127.0.0.1", 27950, nullptr);
    // The masters are held as references to the base class, so the loop reaches the ET and Warsow
    // behaviour through Quake3Master.
    const struct {
        Quake3Master& master;
        std::string request;
        std::string extendedRequest;
        std::uint16_t defaultPort;
        std::string listFile;
        GameId records;
    } cases[] = {
        {quake3, std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29),
         std::string("\xFF\xFF\xFF\xFFgetserversExt Quake3Arena 68 ipv6 empty full\0", 49), 27970,
         "Q3Servers.xml", GAME_QUAKE3},
        {et, std::string("\xFF\xFF\xFF\xFFgetservers 84 empty full\0", 29),
         std::string("\xFF\xFF\xFF\xFFgetserversExt EnemyTerritory 84 ipv6 empty full\0", 52),
         27960, "ETServers.xml", GAME_ET},
        {warsow, std::string("\xFF\xFF\xFF\xFFgetservers Warsow 10 empty full\0", 36),
         std::string("\xFF\xFF\xFF\xFFgetserversExt Warsow 10 ipv6 empty full\0", 44), 44400,
         "WSWServers.xml", GAME_WARSOW},
    };
    for (const auto& c : cases) {
        // The closing zero byte belongs to the request and is counted in the table: four marker
        // bytes, 24 characters and the zero make 29 for Quake 3.
        EXPECT_EQ(c.master.GetRequest(0), c.request);
        EXPECT_EQ(c.master.GetExtendedRequest(), c.extendedRequest);
        EXPECT_TRUE(c.master.AsksForIPv6());
        EXPECT_EQ(c.master.GetDefaultPort(), c.defaultPort);
        EXPECT_EQ(c.master.GetListFileName(), c.listFile);
        EXPECT_EQ(c.master.TimeoutSeconds(), 5);
        // Merging one entry makes a record, which then shows the game that this master gives its
        // servers.
        c.master.MergeReply(Reply({Entry(10, 0, 0, 1, 27960)}));
        ASSERT_EQ(c.master.NewServers().size(), 1u);
        EXPECT_EQ(c.master.NewServers()[0]->GetGameId(), c.records);
    }
}

TEST(Quake3Master, MergeReply) {
    const std::string one = Entry(10, 0, 0, 1, 27960);
    // Holds bytes above 127, which would come out negative if they were read as signed char.
    // 0x6D38 is port 27960.
    const std::string two = Entry(192, 168, 255, 2, 0x6D38);
    const std::string three = Entry(1, 2, 3, 4, 65535);
    const struct {
        const char* what;
        std::string datagram;
        bool finished;
        Keys_ keys;
    } cases[] = {
        {"three entries and EOT",
         Reply({one, two, three}),
         false,
         {"10.0.0.1:27960", "192.168.255.2:27960", "1.2.3.4:65535"}},
        {"EOF ends the answer, entries after it are not read",
         Reply({one}, kEof + '\\' + two + kEot),
         true,
         {"10.0.0.1:27960"}},
        {"another keyword behind the marker is read as a list",
         Reply({one}, kEot, "\xFF\xFF\xFF\xFFgetserversRespXnse"),
         false,
         {"10.0.0.1:27960"}},
        {"the keyword without the marker is enough",
         Reply({one}, kEot, std::string("\xFF\xFF\xFF\x00getserversResponse", 22)),
         false,
         {"10.0.0.1:27960"}},
        {"neither marker nor keyword",
         Reply({one}, kEof, std::string("\xFF\xFF\xFF\x00getserversRespXnse", 22)),
         false,
         {}},
        {"the separator's value is ignored",
         kHeader + "X" + one + "Y" + two,
         false,
         {"10.0.0.1:27960", "192.168.255.2:27960"}},
        // A master that splits its answer ends a datagram right after the last port bytes.
        {"last entry without its separator",
         Reply({one, two}, ""),
         false,
         {"10.0.0.1:27960", "192.168.255.2:27960"}},
        {"an entry cut short is dropped",
         Reply({one, two.substr(0, 5)}, ""),
         false,
         {"10.0.0.1:27960"}},
        {"an address twice yields one record",
         Reply({one, two, one}, kEof),
         true,
         {"10.0.0.1:27960", "192.168.255.2:27960"}},
        {"header only", kHeader + "\\", false, {}},
        {"shorter than the header", kHeader.substr(0, 10), false, {}},
        {"empty", "", false, {}},
        {"EOF needs its zero byte",
         Reply({}, std::string("\\EOFX\0\0", 7)),
         false,
         {"69.79.70.88:0"}},
    };
    for (const auto& c : cases) {
        // A new master for each case, since addresses known from an earlier one would not count as
        // new.
        Quake3Master master("127.0.0.1", 27950, nullptr);
        // The datagram with neither marker nor keyword carries an EOF and still gives false,
        // because it is refused as a whole. In the last case X stands where EOF needs a zero, so
        // the bytes are read as an address: E, O, F, X are 69, 79, 70, 88, and the port is 0.
        EXPECT_EQ(master.MergeReply(c.datagram), c.finished) << c.what;
        EXPECT_EQ(Keys(master.NewServers()), c.keys) << c.what;
        // The master started empty, so a difference here would mean a record that was made but not
        // listed as new.
        EXPECT_EQ(master.Servers().size(), c.keys.size()) << c.what;
    }
}

TEST(Quake3Master, KnownAddressesAddNothing) {
    Quake3Master master("127.0.0.1", 27950, nullptr);
    // A record that exists before the answer arrives. It must be neither doubled nor listed as
    // new.
    master.CreateServer("10.0.0.1", 27960);
    EXPECT_TRUE(master.MergeReply(Reply({Entry(10, 0, 0, 1, 27960), Entry(10, 0, 0, 2, 1)}, kEof)));
    EXPECT_EQ(Keys(master.NewServers()), Keys_{"10.0.0.2:1"});
    EXPECT_EQ(master.Servers().size(), 2u);
}

// Real answers of a dpmaster, the most common master program.
TEST(Quake3Master, CapturedDpmasterAnswers) {
    {
        // 205 servers in two datagrams: the first ends after its 196th entry's port bytes.
        Quake3Master master("127.0.0.1", 27950, nullptr);
        const std::string first = ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin");
        // The 22 header bytes and 196 times 7 bytes make 1394, so there is no room for an end
        // marker or a last separator.
        ASSERT_EQ(first.size(), 1394u);
        EXPECT_FALSE(master.MergeReply(first));
        EXPECT_EQ(master.NewServers().size(), 196u);
        // The second datagram brings the remaining 9 servers. The result is still false, as no EOF
        // came, so the caller cannot tell from it that the list is whole.
        EXPECT_FALSE(
            master.MergeReply(ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin.2")));
        ASSERT_EQ(master.NewServers().size(), 205u);
        const Keys_ keys = Keys(master.NewServers());
        // A set drops duplicates, so 205 here means that no address was recorded twice across the
        // two datagrams.
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 205u);
        EXPECT_EQ(keys[0], "127.0.1.2:30034");
        // The last entry of the first datagram, which has no separator after it; index 204 is the
        // last one of the second.
        EXPECT_EQ(keys[195], "127.0.1.1:30025");
        EXPECT_EQ(keys[204], "127.0.1.2:30035");
    }
    {
        Quake3Master master("127.0.0.1", 27950, nullptr);
        EXPECT_FALSE(master.MergeReply(ReadCapture("dpmaster--getservers-71-empty-full.bin")));
        // 127.0.0.92:23644 has a backslash in every one of its last three bytes.
        EXPECT_EQ(Keys(master.NewServers()),
                  (Keys_{"127.0.0.1:27960", "127.0.0.1:27961", "127.0.0.1:27962", "127.0.0.1:27963",
                         "127.0.0.92:23644"}));
    }
    {
        // No servers of that protocol: only the EOT entry.
        Quake3Master master("127.0.0.1", 27950, nullptr);
        EXPECT_FALSE(master.MergeReply(ReadCapture("dpmaster--getservers-68-empty-full.bin")));
        EXPECT_TRUE(master.Servers().empty());
    }
}

// "/", 16 address bytes and the port, big-endian.
std::string Entry6(std::string_view address, int port) {
    // 19 bytes in all if the caller passes 16 address bytes. The string_view carries its length,
    // so zero bytes in the address survive.
    std::string entry = "/";
    entry += address;
    entry += static_cast<char>(port >> 8);
    entry += static_cast<char>(port);
    return entry;
}

// Differs from kHeader right after "getservers", where E stands instead of R, so neither header is
// the beginning of the other.
const std::string kExtHeader = "\xFF\xFF\xFF\xFFgetserversExtResponse";
// The address ::1 as 16 raw bytes: 15 zeros and a one.
const std::string kLoopback6 = std::string(15, '\0') + '\x01';
// 2001:db8::7 as 4 + 11 + 1 = 16 bytes.
const std::string kDoc6 = std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + '\x07';

TEST(Quake3Master, ReadsExtendedRepliesOfBothFamilies) {
    // In an extended answer the separator tells the size of what follows: 6 bytes after a
    // backslash, 18 after a slash. Port 0x5C5C is 23644, two backslash bytes that must not be
    // taken for separators. The "#" case is padded to the length of an IPv6 entry, to show that
    // reading stops there instead of skipping ahead.
    const struct {
        const char* what;
        std::string datagram;
        Keys_ keys;
        ListEnd end;
    } cases[] = {
        {"both families, EOT",
         kExtHeader + '\\' + Entry(10, 0, 0, 1, 27960) + Entry6(kLoopback6, 27961) +
             Entry6(kDoc6, 0x5C5C) + kEot,
         {"10.0.0.1:27960", "[::1]:27961", "[2001:db8::7]:23644"},
         ListEnd::EndOfTransmission},
        {"EOF", kExtHeader + Entry6(kLoopback6, 1) + kEof, {"[::1]:1"}, ListEnd::EndOfFile},
        {"a split answer ends after its last whole entry",
         kExtHeader + Entry6(kLoopback6, 1) + Entry6(kDoc6, 2),
         {"[::1]:1", "[2001:db8::7]:2"},
         ListEnd::More},
        {"a cut entry is not read",
         kExtHeader + Entry6(kLoopback6, 1) + Entry6(kDoc6, 2).substr(0, 18),
         {"[::1]:1"},
         ListEnd::More},
        {"an unknown separator ends the reading",
         kExtHeader + Entry6(kLoopback6, 1) + "#" + std::string(18, '\0') + Entry6(kDoc6, 2),
         {"[::1]:1"},
         ListEnd::More},
        {"a marker alone", kExtHeader + kEot, {}, ListEnd::EndOfTransmission},
        {"a cut marker", kExtHeader + kEot.substr(0, 5), {}, ListEnd::More},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader is tested by itself first, as it tells EndOfTransmission from More, which
        // MergeReply both turns into false.
        const ExtendedListReply reply = ReadExtendedListReply(c.datagram);
        Keys_ read;
        for (const ListedAddress& address : reply.addresses) {
            read.push_back(JoinHostPort(address.host, address.port));
        }
        EXPECT_EQ(read, c.keys);
        EXPECT_EQ(reply.end, c.end);

        Quake3Master master("127.0.0.1", 27950, nullptr);
        // The same datagram goes through the master, which has to recognise the extended header by
        // itself and give the same addresses.
        EXPECT_EQ(master.MergeReply(c.datagram), c.end == ListEnd::EndOfFile);
        EXPECT_EQ(Keys(master.NewServers()), c.keys);
    }
    // The plain reader's header is not an extended reply, and the reverse.
    EXPECT_FALSE(IsExtendedListReply(Reply({Entry(10, 0, 0, 1, 1)})));
    // Given a plain answer, the extended reader finds no addresses instead of misreading the
    // entries.
    EXPECT_TRUE(ReadExtendedListReply(Reply({Entry(10, 0, 0, 1, 1)})).addresses.empty());
}

TEST(Quake3Master, CapturedDpmasterExtendedAnswers) {
    Quake3Master master("127.0.0.1", 27950, nullptr);
    // The extended answer of the same 205 servers is split at the same place as the plain one, 196
    // and then 9.
    EXPECT_FALSE(master.MergeReply(
        ReadCapture("dpmaster-205servers--getserversExt-Quake3Arena-71-empty-full-ipv4-ipv6.bin")));
    EXPECT_EQ(master.NewServers().size(), 196u);
    EXPECT_FALSE(master.MergeReply(ReadCapture(
        "dpmaster-205servers--getserversExt-Quake3Arena-71-empty-full-ipv4-ipv6.bin.2")));
    EXPECT_EQ(master.NewServers().size(), 205u);
    // The plain answer lists the same servers: nothing new.
    master.MergeReply(ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin"));
    master.MergeReply(ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin.2"));
    // Both formats must lead to the same address keys; otherwise the plain answers would have
    // added their servers a second time.
    EXPECT_EQ(master.Servers().size(), 205u);

    Quake3Master small("127.0.0.1", 27950, nullptr);
    small.MergeReply(
        ReadCapture("dpmaster--getserversExt-Quake3Arena-71-empty-full-ipv4-ipv6.bin"));
    // The five servers of the plain capture in another order: the list follows the datagram and is
    // not sorted.
    EXPECT_EQ(Keys(small.NewServers()),
              (Keys_{"127.0.0.1:27963", "127.0.0.92:23644", "127.0.0.1:27960", "127.0.0.1:27961",
                     "127.0.0.1:27962"}));
}

// A master on a real loopback socket; a short time-out stands in for the 5 s of silence.
class Quake3MasterQuery : public testing::Test {
protected:
    // Takes the base class, so it serves the ET and Warsow masters too. The tests call it before
    // QueryMaster, which would otherwise wait the full time for silence.
    static void ShortTimeout(Quake3Master& master) { master.SetTimeout(0, 300000); }
};

TEST_F(Quake3MasterQuery, AnswerOverSeveralDatagramsEndsAtEof) {
    // Every datagram ends in EOT, the last in EOF; what comes after EOF is not read.
    UdpMasterPeer peer({{Reply({Entry(10, 0, 0, 1, 1), Entry(10, 0, 0, 2, 2)})},
                        {"foreign datagram, skipped"},
                        {Reply({Entry(10, 0, 0, 2, 2), Entry(10, 0, 0, 3, 3)})},
                        {Reply({Entry(10, 0, 0, 4, 4)}, kEof)},
                        {Reply({Entry(10, 0, 0, 5, 5)}, kEof)}});
    ETMaster master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    // With the extended request off, the plain one is the last request the peer sees, which the
    // check below relies on.
    master.SetAsksForIPv6(false);
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(peer.LastRequest(), master.GetRequest(0));
    EXPECT_EQ(Keys(master.NewServers()),
              (Keys_{"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3", "10.0.0.4:4"}));
    // The query has to close its socket by itself, also when it ends early at the EOF.
    EXPECT_FALSE(master.IsOpen());
}

TEST_F(Quake3MasterQuery, DpmasterAnswerEndsWithSilence) {
    UdpMasterPeer peer({{ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin")},
                        {"foreign datagram, skipped"},
                        {ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin.2")}});
    Quake3Master master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    master.SetAsksForIPv6(false);
    // Neither captured datagram holds an EOF, so the fetch ends by time-out. That still counts as
    // success.
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(master.NewServers().size(), 205u);
    // The foreign datagram and the wait at the end must not make the master ask again.
    EXPECT_EQ(peer.Requests(), 1);

    // Asking again finds nothing new.
    master.ClearNewServers();
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_TRUE(master.NewServers().empty());
    EXPECT_EQ(master.Servers().size(), 205u);
}

// The plain request goes out as before and the extended one beside it; both answers are read
// and an address listed in both is one record.
TEST_F(Quake3MasterQuery, AsksForIPv6ServersBesideThePlainRequest) {
    // The peer chooses its script by the request, so one peer can answer both kinds.
    test::UdpPeer peer(test::UdpPeer::ScriptFunction([](const std::string& request) {
        std::vector<test::UdpPeer::Datagram> script;
        // The space at the end belongs to the test: it makes sure that the whole command word was
        // matched.
        if (request.starts_with("\xFF\xFF\xFF\xFFgetserversExt ")) {
            script.push_back({kExtHeader + Entry6(kLoopback6, 27960) + '\\' +
                                  Entry(10, 0, 0, 1, 1) + Entry6(kDoc6, 27961),
                              {}});
            // The EOF comes in a datagram of its own, without entries, and still has to end this
            // answer.
            script.push_back({kExtHeader + kEof, {}});
        } else {
            script.push_back({Reply({Entry(10, 0, 0, 1, 1), Entry(10, 0, 0, 2, 2)}, kEof), {}});
        }
        return script;
    }));
    for (const bool ipv6 : {true, false}) {
        SCOPED_TRACE(ipv6 ? "asking for IPv6" : "plain request only");
        // Both rounds share the peer, whose counter runs on, so requests are counted as a
        // difference.
        const int before = peer.Requests();
        WarsowMaster master("127.0.0.1", peer.Port(), nullptr);
        ShortTimeout(master);
        master.SetAsksForIPv6(ipv6);
        EXPECT_TRUE(master.QueryMaster(0));
        EXPECT_EQ(master.LastFetch().outcome, MasterFetchOutcome::Answered);
        std::vector<std::string> keys = Keys(master.NewServers());
        // The two answers may arrive interleaved, so the order is not fixed. Sorted as text, "["
        // comes after the digits, and "[2001" before "[::1" because "2" is less than ":".
        std::sort(keys.begin(), keys.end());
        const Keys_ wanted =
            ipv6 ? Keys_{"10.0.0.1:1", "10.0.0.2:2", "[2001:db8::7]:27961", "[::1]:27960"}
                 : Keys_{"10.0.0.1:1", "10.0.0.2:2"};
        EXPECT_EQ(keys, wanted);
        // Two requests with IPv6, one without. The last of the two is the extended one, so the
        // plain request has to go out first.
        EXPECT_EQ(peer.Requests() - before, ipv6 ? 2 : 1);
        EXPECT_EQ(peer.LastRequest(), ipv6 ? master.GetExtendedRequest() : master.GetRequest(0));
    }
}

// A master that ignores the extended request still gives its whole list; after its EOF the
// fetch waits a moment for the other answer, not the whole time-out.
TEST_F(Quake3MasterQuery, MasterThatIgnoresTheExtendedRequestLosesNothing) {
    test::UdpPeer peer([](const std::string& request) -> std::optional<std::string> {
        if (request.starts_with("\xFF\xFF\xFF\xFFgetserversExt ")) {
            // No value means that the peer stays silent for this request.
            return std::nullopt;
        }
        return Reply({Entry(10, 0, 0, 1, 1)}, kEof);
    });
    Quake3Master master("127.0.0.1", peer.Port(), nullptr);
    // Long on purpose: waiting it out would take 30 seconds and break the limit of 20 below, while
    // a slow machine still has plenty of room. The clock is steady, so setting the system time
    // cannot disturb the measurement.
    master.SetTimeout(30);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(Keys(master.NewServers()), Keys_{"10.0.0.1:1"});
}

TEST_F(Quake3MasterQuery, SilentMasterYieldsNothing) {
    // An empty script: the peer takes the request and sends nothing back.
    UdpMasterPeer peer({});
    WarsowMaster master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    master.SetAsksForIPv6(false);
    // Silence is not an error for QueryMaster: it returns true as it does after an answer, so the
    // empty server list is what shows that nothing came.
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(peer.Requests(), 1);
    EXPECT_EQ(peer.LastRequest(), master.GetRequest(0));
    EXPECT_TRUE(master.Servers().empty());
}

} // namespace
} // namespace tarnwick
