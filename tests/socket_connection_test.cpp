/*
 * Drives a SocketConnection over UDP against a peer on loopback whose lambda turns a request into
 * the reply, or into silence. A test connects, sends something to make the peer answer, then
 * checks what Receive hands back. The last two tests look at the socket itself: what a failed
 * connect leaves behind, and, by counting the process's descriptors, when a socket is given back.
 */
#include "core/transport/socket_connection.h"
#include "tests/support/udp_peer.h"
#include "tests/support/unresolvable_host.h"

#include <fcntl.h>
#include <filesystem>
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
        // A new peer and connection for each size, so a late or dropped datagram of one case
        // cannot be read by the next. 10240 bytes must arrive whole, while 10241 must give nothing
        // rather than a cut-off text.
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
    // Read before SetTimeout replaces it: this checks the default.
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
    // Both requests went out before the first read, so two answers may be queued; one Receive must
    // neither join them nor lose the second.
    EXPECT_EQ(connection.Receive(), "a!");
    EXPECT_EQ(connection.Receive(), "b!");
}

TEST(SocketConnection, UnresolvableNameFailsAndLeavesNothingOpen) {
    SocketConnection connection;
    EXPECT_FALSE(
        connection.Connect(test::kUnresolvableHost, 27960, AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    EXPECT_TRUE(connection.LastConnectWasUnresolved());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.Receive());
    EXPECT_EQ(connection.Send("x", 1), -1);
}

// The iterator's own descriptor on the directory is counted too. It is there in every count, so
// comparing two counts cancels it out.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Close gives the socket back at once; a second Close touches nothing, not even a descriptor
// that was since given the same number; destruction gives it back too.
TEST(SocketConnection, CloseAndDestructionReleaseTheSocket) {
    test::UdpPeer peer([](const std::string&) { return std::nullopt; });
    // Taken once the peer exists, so that its socket is part of the baseline.
    const std::size_t before = OpenDescriptors();
    {
        SocketConnection connection;
        ASSERT_TRUE(ConnectTo(connection, peer.Port()));
        EXPECT_TRUE(connection.IsOpen());
        EXPECT_EQ(OpenDescriptors(), before + 1);
        connection.Close();
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_EQ(OpenDescriptors(), before);

        // The system hands out the lowest free number, so this socket gets the one just closed. A
        // Close that kept the old number would shut it, and F_GETFD would then give -1.
        const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(other, 0);
        connection.Close();
        EXPECT_NE(::fcntl(other, F_GETFD), -1) << "a second Close closed another descriptor";
        EXPECT_EQ(connection.Send("x", 1), -1);
        ::close(other);

        // Left open on purpose: the end of the scope must release it through the destructor.
        ASSERT_TRUE(ConnectTo(connection, peer.Port()));
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
} // namespace tarnwick
