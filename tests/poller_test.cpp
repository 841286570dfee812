// The poller on its own: each watched socket's token comes back when a reply is in, a wait
// ends at its time with nothing, a closed socket is gone from it, and the thread's timer slack
// is at its finest while the poller lives; socket addresses are written and compared whole.

#include "core/transport/poller.h"
#include "core/transport/query_socket.h"
#include "core/transport/socket_address.h"
#include "tests/support/udp_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

std::set<std::uint64_t> Tokens(std::span<const Poller::Event> events) {
    std::set<std::uint64_t> tokens;
    for (const Poller::Event& event : events) {
        tokens.insert(event.token);
    }
    return tokens;
}

TEST(Poller, HandsBackTheTokensOfTheSocketsWithAReplyAndWaitsNoLongerThanAsked) {
    test::UdpPeer echo([](const std::string& request) { return request; });
    std::error_code error;
    const std::unique_ptr<Poller> poller = Poller::Open(error);
    ASSERT_NE(poller, nullptr) << error.message();
    EXPECT_FALSE(error);

    const std::optional<SocketAddress> peer =
        SocketAddress::FromNumericHost("127.0.0.1", echo.Port());
    ASSERT_TRUE(peer.has_value());
    EXPECT_FALSE(SocketAddress::FromNumericHost("localhost", echo.Port()).has_value())
        << "a name is the resolver's";
    std::vector<QuerySocket> sockets(3);
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        ASSERT_EQ(sockets[i].Open(std::span(&*peer, 1)), QuerySocket::OpenError::None);
        ASSERT_TRUE(poller->Watch(sockets[i], 100 + i));
    }

    // Nothing sent: the wait ends at its time with nothing.
    const auto before = SteadyClock::now();
    EXPECT_TRUE(poller->Wait(before + 30ms).empty());
    EXPECT_GE(SteadyClock::now() - before, 30ms);
    EXPECT_TRUE(poller->Wait(before).empty()) << "a time gone by does not wait";

    // Replies to the first and the last.
    ASSERT_TRUE(sockets[0].Send("a").has_value());
    ASSERT_TRUE(sockets[2].Send("c").has_value());
    std::set<std::uint64_t> ready;
    std::vector<char> buffer(64);
    for (int tries = 0; tries < 100 && ready.size() < 2; ++tries) {
        for (const Poller::Event& event : poller->Wait(SteadyClock::now() + 50ms)) {
            EXPECT_NE(event.events & POLLIN, 0);
            ready.insert(event.token);
            // Read, so that the socket is quiet again.
            EXPECT_EQ(sockets[event.token - 100].Receive(buffer).kind,
                      QuerySocket::Received::Kind::Datagram);
        }
    }
    EXPECT_EQ(ready, (std::set<std::uint64_t>{100, 102}));

    // A closed socket leaves the poller; the other's reply still comes.
    sockets[0].Close();
    ASSERT_TRUE(sockets[1].Send("b").has_value());
    std::set<std::uint64_t> later;
    for (int tries = 0; tries < 100 && later.count(101) == 0; ++tries) {
        const std::set<std::uint64_t> tokens = Tokens(poller->Wait(SteadyClock::now() + 50ms));
        later.insert(tokens.begin(), tokens.end());
    }
    EXPECT_EQ(later.count(100), 0u);
    EXPECT_EQ(later.count(101), 1u);
}

TEST(Poller, KeepsTheThreadsTimerSlackFinestWhileItLives) {
    const long before = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    ASSERT_GT(before, 1);
    {
        std::error_code error;
        const std::unique_ptr<Poller> poller = Poller::Open(error);
        ASSERT_NE(poller, nullptr) << error.message();
        EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), before);
}

SocketAddress Ipv6(const char* text, std::uint16_t port, std::uint32_t scope = 0) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_scope_id = scope;
    EXPECT_EQ(::inet_pton(AF_INET6, text, &address.sin6_addr), 1);
    return {reinterpret_cast<const sockaddr*>(&address), sizeof address};
}

// Addresses are written and compared whole: host, port and, for IPv6, the scope.
TEST(SocketAddress, IsWrittenAndComparedByHostPortAndScope) {
    const SocketAddress v4 = *SocketAddress::FromNumericHost("127.0.0.1", 27960);
    EXPECT_EQ(v4.Text(), "127.0.0.1:27960");
    EXPECT_EQ(Ipv6("2001:db8::7", 27960).Text(), "[2001:db8::7]:27960");
    EXPECT_EQ(SocketAddress().Text(), "");

    const struct {
        SocketAddress a, b;
        bool same;
    } cases[] = {
        {v4, *SocketAddress::FromNumericHost("127.0.0.1", 27960), true},
        {v4, *SocketAddress::FromNumericHost("127.0.0.1", 27961), false},
        {v4, *SocketAddress::FromNumericHost("127.0.0.2", 27960), false},
        {v4, Ipv6("::ffff:127.0.0.1", 27960), false},
        {Ipv6("::1", 5), Ipv6("::1", 5), true},
        {Ipv6("::1", 5), Ipv6("::1", 6), false},
        {Ipv6("fe80::1", 5, 2), Ipv6("fe80::1", 5, 3), false},
        {SocketAddress(), SocketAddress(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.Text() + " " + c.b.Text());
        EXPECT_EQ(SameEndpoint(c.a, c.b), c.same);
        EXPECT_EQ(SameEndpoint(c.b, c.a), c.same);
    }
}

} // namespace
} // namespace tarnwick
