/*
 * Checks the list masters of three related games, first with datagrams handed straight to
 * MergeReply, then through QueryMaster against a UDP peer on loopback. Entry and Reply build the
 * binary answers, and Keys turns the resulting records into address:port text that is compared in
 * order. The masters are used through Doom3Master references, so one table can run the same checks
 * on all three. The query tests shorten the time-out first, because silence is what ends a normal
 * query.
 */
#include "core/masters/doom3_master.h"
#include "core/masters/prey_master.h"
#include "core/masters/quake4_master.h"
#include "tests/support/udp_master_peer.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using test::UdpMasterPeer;
using Keys_ = std::vector<std::string>;

// Four address bytes and the port, little-endian.
std::string Entry(int a, int b, int c, int d, int port) {
    // The initializer list keeps zero bytes at which a C string would end. The low port byte goes
    // first: 28004 is 0x6D64, so 0x64 is followed by 0x6D.
    return {static_cast<char>(a), static_cast<char>(b),           static_cast<char>(c),
            static_cast<char>(d), static_cast<char>(port & 0xFF), static_cast<char>(port >> 8)};
}

// The length is given because the closing zero belongs to the header: 2 marker bytes, 7 letters
// and the zero make 10.
const std::string kHeader("\xFF\xFFservers\0", 10);

std::string Reply(const std::vector<std::string>& entries, const std::string& header = kHeader) {
    std::string reply = header;
    for (const std::string& entry : entries) {
        reply += entry;
    }
    return reply;
}

Keys_ Keys(const std::vector<GameServer*>& servers) {
    Keys_ keys;
    for (const GameServer* server : servers) {
        keys.push_back(server->GetAddressKey());
    }
    return keys;
}

TEST(Doom3Master, RequestsPortsAndFiles) {
    const std::string doom3Request = std::string("\xFF\xFFgetServers", 12) + std::string(13, '\0');
    std::string quake4Request = std::string("\xFF\xFFgetServers", 12) + std::string(10, '\0');
    // Ten zero bytes follow the 12-byte command here, and the fifth of them becomes 0x80.
    quake4Request[16] = '\x80';

    Doom3Master doom3("127.0.0.1", 27650, nullptr);
    PreyMaster prey("127.0.0.1", 27650, nullptr);
    Quake4Master quake4("127.0.0.1", 27650, nullptr);
    const struct {
        Doom3Master& master;
        std::string request;
        std::uint16_t defaultPort;
        std::string listFile;
        GameId records;
    } cases[] = {
        {doom3, doom3Request, 27666, "D3Servers.xml", GAME_DOOM3},
        {prey, doom3Request, 27666, "PreyServers.xml", GAME_DOOM3},
        {quake4, quake4Request, 28004, "Q4Servers.xml", GAME_QUAKE4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.master.GetRequest(0), c.request) << c.listFile;
        EXPECT_EQ(c.master.GetDefaultPort(), c.defaultPort);
        EXPECT_EQ(c.master.GetListFileName(), c.listFile);
        EXPECT_EQ(c.master.TimeoutSeconds(), 3);
        EXPECT_TRUE(c.master.MergeReply(Reply({Entry(10, 0, 0, 1, 27666)})));
        ASSERT_EQ(c.master.NewServers().size(), 1u);
        // Prey records are expected to carry the Doom 3 id, not one of their own.
        EXPECT_EQ(c.master.NewServers()[0]->GetGameId(), c.records);
    }
    EXPECT_EQ(doom3Request.size(), 25u);
    EXPECT_EQ(quake4Request.size(), 22u);
}

TEST(Doom3Master, MergeReply) {
    const std::string one = Entry(10, 0, 0, 1, 0x6C12);
    const std::string two = Entry(255, 254, 0, 2, 28004);
    const struct {
        const char* what;
        std::string datagram;
        // Tells whether the datagram counts as a list, not whether it added records: a bare header
        // gives true with no keys.
        bool listReply;
        Keys_ keys;
    } cases[] = {
        {"two entries; the port is little-endian",
         Reply({one, two}),
         true,
         {"10.0.0.1:27666", "255.254.0.2:28004"}},
        {"trailing bytes that fill no entry are ignored",
         Reply({one, two.substr(0, 5)}),
         true,
         {"10.0.0.1:27666"}},
        {"an address twice yields one record",
         Reply({one, two, one}),
         true,
         {"10.0.0.1:27666", "255.254.0.2:28004"}},
        {"another keyword behind the marker is read as a list",
         Reply({one}, std::string("\xFF\xFFserverz\0", 10)),
         true,
         {"10.0.0.1:27666"}},
        {"the keyword without the marker is enough",
         Reply({one}, std::string("\xFF\x00servers\0", 10)),
         true,
         {"10.0.0.1:27666"}},
        {"the keyword needs its zero byte",
         Reply({one}, std::string("\xFF\x00serversX", 10)),
         false,
         {}},
        {"foreign", Reply({one}, std::string("\x00\x00getInfo\0\0", 10)), false, {}},
        {"header only", kHeader, true, {}},
        {"marker only", "\xFF\xFF", true, {}},
        {"shorter than the marker", "\xFF", false, {}},
        {"empty", "", false, {}},
    };
    for (const auto& c : cases) {
        // A new master per case keeps records of earlier rows out of both lists, so the two have
        // the same size here.
        Doom3Master master("127.0.0.1", 27650, nullptr);
        EXPECT_EQ(master.MergeReply(c.datagram), c.listReply) << c.what;
        EXPECT_EQ(Keys(master.NewServers()), c.keys) << c.what;
        EXPECT_EQ(master.Servers().size(), c.keys.size()) << c.what;
    }
}

// A master on a real loopback socket; a short time-out stands in for the 3 s of silence.
class Doom3MasterQuery : public testing::Test {
protected:
    // Zero seconds and 300000 microseconds. Datagrams that a test wants merged must follow each
    // other within these 300 ms.
    static void ShortTimeout(Doom3Master& master) { master.SetTimeout(0, 300000); }
};

TEST_F(Doom3MasterQuery, DatagramsUntilSilence) {
    UdpMasterPeer peer(
        {{Reply({Entry(10, 0, 0, 1, 1), Entry(10, 0, 0, 2, 2)})},
         {Reply({Entry(10, 0, 0, 2, 2), Entry(10, 0, 0, 3, 3)}), std::chrono::milliseconds(100)}});
    Quake4Master master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(peer.LastRequest(), master.GetRequest(0));
    EXPECT_EQ(Keys(master.NewServers()), (Keys_{"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3"}));
    EXPECT_FALSE(master.IsOpen());
}

TEST_F(Doom3MasterQuery, ForeignDatagramEndsTheQueryKeepingWhatCameBefore) {
    UdpMasterPeer peer(
        {{Reply({Entry(10, 0, 0, 1, 1)})}, {"foreign"}, {Reply({Entry(10, 0, 0, 2, 2)})}});
    PreyMaster master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    EXPECT_FALSE(master.QueryMaster(0));
    EXPECT_EQ(Keys(master.NewServers()), Keys_{"10.0.0.1:1"});
    EXPECT_FALSE(master.IsOpen());
}

TEST_F(Doom3MasterQuery, SilentMasterYieldsNothing) {
    UdpMasterPeer peer({});
    Doom3Master master("127.0.0.1", peer.Port(), nullptr);
    ShortTimeout(master);
    // Silence is the normal end of a query, so the result is true even when no datagram came. The
    // single request shows that nothing is sent again.
    EXPECT_TRUE(master.QueryMaster(0));
    EXPECT_EQ(peer.Requests(), 1);
    EXPECT_TRUE(master.Servers().empty());
}

} // namespace
} // namespace tarnwick
