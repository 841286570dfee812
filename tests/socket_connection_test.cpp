#include "support/udp_peer.h"
#include "transport/socket_connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarnwick {
namespace {

bool ConnectTo(SocketConnection& connection, std::uint16_t port) {
    return connection.Connect("127.0.0.1", port, AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

TEST(SocketConnection, DeliversDatagramsUpTo10240BytesAndDropsLongerOnes) {
    const struct {
        std::size_t size;
        bool delivered;
    } cases[] = {{1, true}, {10240, true}, {10241, false}, {20000, false}, {0, false}};
    for (const auto& c : cases) {
        test::UdpPeer peer([&](const std::string&) { return std::string(c.size, 'x'); });
        SocketConnection connection;
        connection.SetTimeout(0, 300000);
        ASSERT_TRUE(ConnectTo(connection, peer.Port()));
        ASSERT_EQ(connection.Send("ping", 4), 4);
        const std::optional<std::string> datagram = connection.Receive();
        EXPECT_EQ(datagram.has_value(), c.delivered) << c.size;
        if (datagram) {
            EXPECT_EQ(datagram->size(), c.size);
            EXPECT_EQ(datagram->c_str()[c.size], '\0');
        }
    }
}

TEST(SocketConnection, SilentPeerGivesNothingAfterTheTimeout) {
    test::UdpPeer peer([](const std::string&) { return std::nullopt; });
    SocketConnection connection;
    EXPECT_EQ(connection.TimeoutSeconds(), 3);
    connection.SetTimeout(0, 100000);
    ASSERT_TRUE(ConnectTo(connection, peer.Port()));
    connection.Send("x", 1);
    EXPECT_FALSE(connection.Receive());
}

TEST(SocketConnection, ReadsSeveralDatagramsOneAtATime) {
    test::UdpPeer peer([](const std::string& request) { return request + "!"; });
    SocketConnection connection;
    ASSERT_TRUE(ConnectTo(connection, peer.Port()));
    connection.Send("a", 1);
    connection.Send("b", 1);
    EXPECT_EQ(connection.Receive(), "a!");
    EXPECT_EQ(connection.Receive(), "b!");
}

TEST(SocketConnection, UnresolvableNameFailsAndLeavesNothingOpen) {
    SocketConnection connection;
    EXPECT_FALSE(
        connection.Connect("no-such-host.invalid", 27960, AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    EXPECT_TRUE(connection.LastConnectWasUnresolved());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.Receive());
    EXPECT_EQ(connection.Send("x", 1), -1);
}

TEST(SocketConnection, CloseAndDestructionReleaseTheSocket) {
    test::UdpPeer peer([](const std::string&) { return std::nullopt; });
    SocketConnection connection;
    ASSERT_TRUE(ConnectTo(connection, peer.Port()));
    EXPECT_TRUE(connection.IsOpen());
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    connection.Close();
}

} // namespace
} // namespace tarnwick
