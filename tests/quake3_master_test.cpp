#include "core/masters/et_master.h"
#include "core/masters/quake3_master.h"
#include "core/masters/warsow_master.h"
#include "tests/support/fixtures.h"
#include "tests/support/udp_master_peer.h"

#include <gtest/gtest.h>
#include <set>

namespace tarnwick {
namespace {

using test::ReadCapture;
using test::UdpMasterPeer;

// Four address bytes and the port, big-endian.
std::string Entry(int a, int b, int c, int d, int port) {
    return {static_cast<char>(a), static_cast<char>(b),         static_cast<char>(c),
            static_cast<char>(d), static_cast<char>(port >> 8), static_cast<char>(port)};
}

const std::string kHeader = "\xFF\xFF\xFF\xFFgetserversResponse";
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
    const struct {
        Quake3Master& master;
        std::string request;
        std::uint16_t defaultPort;
        std::string listFile;
        GameId records;
    } cases[] = {
        {quake3, std::string("\xFF\xFF\xFF\xFFgetservers 68 empty full\0", 29), 27970,
         "Q3Servers.xml", GAME_QUAKE3},
        {et, std::string("\xFF\xFF\xFF\xFFgetservers 84 empty full\0", 29), 27960, "ETServers.xml",
         GAME_ET},
        {warsow, std::string("\xFF\xFF\xFF\xFFgetservers Warsow 10 empty full\0", 36), 44400,
         "WSWServers.xml", GAME_WARSOW},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.master.GetRequest(0), c.request);
        EXPECT_EQ(c.master.GetDefaultPort(), c.defaultPort);
        EXPECT_EQ(c.master.GetListFileName(), c.listFile);
        EXPECT_EQ(c.master.TimeoutSeconds(), 5);
        c.master.MergeReply(Reply({Entry(10, 0, 0, 1, 27960)}));
        ASSERT_EQ(c.master.NewServers().size(), 1u);
        EXPECT_EQ(c.master.NewServers()[0]->GetGameId(), c.records);
    }
}

TEST(Quake3Master, MergeReply) {
    const std::string one = Entry(10, 0, 0, 1, 27960);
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
        Quake3Master master("127.0.0.1", 27950, nullptr);
        EXPECT_EQ(master.MergeReply(c.datagram), c.finished) << c.what;
        EXPECT_EQ(Keys(master.NewServers()), c.keys) << c.what;
        EXPECT_EQ(master.Servers().size(), c.keys.size()) << c.what;
    }
}

TEST(Quake3Master, KnownAddressesAddNothing) {
    Quake3Master master("127.0.0.1", 27950, nullptr);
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
        ASSERT_EQ(first.size(), 1394u);
        EXPECT_FALSE(master.MergeReply(first));
        EXPECT_EQ(master.NewServers().size(), 196u);
        EXPECT_FALSE(
            master.MergeReply(ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin.2")));
        ASSERT_EQ(master.NewServers().size(), 205u);
        const Keys_ keys = Keys(master.NewServers());
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 205u);
        EXPECT_EQ(keys[0], "127.0.1.2:30034");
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

// A master on a real loopback socket; a short time-out stands in for the 5 s of silence.
class Quake3MasterQuery : public testing::Test {
protected:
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
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(peer.LastRequest(), master.GetRequest(0));
    EXPECT_EQ(Keys(master.NewServers()),
              (Keys_{"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3", "10.0.0.4:4"}));
    EXPECT_FALSE(master.IsOpen());
}

TEST_F(Quake3MasterQuery, DpmasterAnswerEndsWithSilence) {
    UdpMasterPeer peer({{ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin")},
                        {"foreign datagram, skipped"},
                        {ReadCapture("dpmaster-205servers--getservers-71-empty-full.bin.2")}});
    Quake3Master master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(master.NewServers().size(), 205u);
    EXPECT_EQ(peer.Requests(), 1);

    // Asking again finds nothing new.
    master.ClearNewServers();
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_TRUE(master.NewServers().empty());
    EXPECT_EQ(master.Servers().size(), 205u);
}

TEST_F(Quake3MasterQuery, SilentMasterYieldsNothing) {
    UdpMasterPeer peer({});
    WarsowMaster master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(peer.Requests(), 1);
    EXPECT_EQ(peer.LastRequest(), master.GetRequest(0));
    EXPECT_TRUE(master.Servers().empty());
}

} // namespace
} // namespace tarnwick
