/*
 * Searches the local network by sending one game's probe to a list of targets and listening for
 * replies until the wait ends or the search is cancelled. The same sockets send and receive, so
 * replies come back to the port the probe left from. Each datagram passes through checks for
 * errors, form and sender before its address joins the result. The call blocks its thread, and
 * cancel is the way to end it early from another.
 */
#include "core/lan/lan_discovery.h"

#include "core/lan/lan_probe.h"
#include "core/transport/address_text.h"
#include "core/transport/datagram_socket.h"

#include <algorithm>
#include <array>
#include <netinet/in.h>
#include <poll.h>

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

// Room for the largest UDP datagram, so that a long status reply is read whole.
constexpr std::size_t kBufferBytes = 65536;
// How long one wait may last before the cancel flag is looked at again.
constexpr std::chrono::milliseconds kCancelCheck{100};
// Datagrams taken in one go, so that a flood cannot hold the search past its wait.
constexpr int kDatagramsPerRead = 256;

// An IPv4 address has no IPv6 form here and gives false.
bool IsLinkLocal(const SocketAddress& address) {
    const std::optional<sockaddr_in6> ipv6 = address.IPv6();
    return ipv6 && IN6_IS_ADDR_LINKLOCAL(&ipv6->sin6_addr);
}

} // namespace

LanSearch SearchLan(GameId game, std::span<const SocketAddress> targets,
                    std::chrono::milliseconds wait, const std::atomic<bool>* cancel) {
    LanSearch search;
    const LanProbe probe = LanProbeFor(game);
    // No probe is known for the game: the result is empty, with no target counted as sent or
    // refused.
    if (probe.request.empty()) {
        return search;
    }
    // One socket per family, opened when a target of that family comes.
    std::array<DatagramSocket, 2> sockets;
    const auto socketFor = [&sockets](int family) -> DatagramSocket* {
        DatagramSocket& socket = sockets[family == AF_INET6 ? 1 : 0];
        // Broadcast is switched on once, just after the IPv4 socket opens; IPv6 has no broadcast.
        // A socket that failed to open is tried again at the next target of its family.
        if (!socket.IsOpen() && socket.Open(family) && family == AF_INET) {
            socket.EnableBroadcast();
        }
        return socket.IsOpen() ? &socket : nullptr;
    };
    for (const SocketAddress& target : targets) {
        const DatagramSocket* socket = socketFor(target.Family());
        if (socket != nullptr && socket->SendTo(target, probe.request)) {
            ++search.sent;
        } else {
            ++search.refused;
        }
    }

    std::vector<char> buffer(kBufferBytes + 1);
    // The steady clock keeps the deadline in place when the system's time is changed.
    const Clock::time_point end = Clock::now() + wait;
    while (cancel == nullptr || !cancel->load()) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            break;
        }
        std::array<pollfd, 2> watched{};
        nfds_t count = 0;
        for (const DatagramSocket& socket : sockets) {
            if (socket.IsOpen()) {
                watched[count++] = pollfd{socket.Fd(), POLLIN, 0};
            }
        }
        // With no socket open no answer can come, so the search ends without waiting.
        if (count == 0) {
            break;
        }
        // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the loop spin
        // until the end. With 1500 ms left it waits 100, with 40.2 ms left 41.
        const auto left =
            std::min(std::chrono::ceil<std::chrono::milliseconds>(end - now), kCancelCheck);
        // A timeout and an error such as an interrupting signal both go back to the loop's head,
        // where cancel and the deadline are checked.
        if (::poll(watched.data(), count, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        // Both sockets are read whichever one woke poll, so this relies on ReceiveFrom reporting
        // Nothing instead of waiting. Datagrams skipped below still count towards the limit.
        for (const DatagramSocket& socket : sockets) {
            for (int n = 0; n < kDatagramsPerRead && socket.IsOpen(); ++n) {
                const DatagramSocket::Received received = socket.ReceiveFrom(buffer);
                if (received.kind == DatagramSocket::Received::Kind::Nothing) {
                    break;
                }
                if (received.kind == DatagramSocket::Received::Kind::Error || received.truncated ||
                    !IsLanAnswer(game, std::string_view(buffer.data(), received.length))) {
                    continue;
                }
                // Counts answers, not servers: one that replies twice adds two.
                if (IsLinkLocal(received.from)) {
                    ++search.linkLocal;
                    continue;
                }
                const std::string text = received.from.Text();
                const std::optional<HostPortText> split = SplitHostPort(text);
                const std::optional<sockaddr_in> ipv4 = received.from.IPv4();
                const std::optional<sockaddr_in6> ipv6 = received.from.IPv6();
                if (!split || (!ipv4 && !ipv6)) {
                    continue;
                }
                // The port is stored in network byte order: 27960 is the bytes 6D 38, which a
                // little-endian machine would read as 14445 without ntohs.
                LanServer server{std::string(split->host),
                                 ntohs(ipv4 ? ipv4->sin_port : ipv6->sin6_port)};
                // Host and port are compared together, so servers on ports 27960 and 27961 of one
                // host are both kept, while a repeated answer adds nothing.
                if (search.servers.size() < kMaxLanServers &&
                    std::find(search.servers.begin(), search.servers.end(), server) ==
                        search.servers.end()) {
                    search.servers.push_back(std::move(server));
                }
            }
        }
    }
    return search;
}

} // namespace tarnwick
