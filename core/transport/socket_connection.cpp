/*
 * Runs a query's exchange over one connected socket. Connect resolves the host and keeps the first
 * candidate that connects; Send and Receive then work on that socket and fail at once while none
 * is open. Connecting again closes the previous socket first.
 */
#include "core/transport/socket_connection.h"

#include "core/transport/resolve_host.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {

SocketConnection::~SocketConnection() {
    Close();
}

bool SocketConnection::Connect(const std::string& host, std::uint16_t port, int family, int type,
                               int protocol) {
    Close();
    const std::vector<ResolvedAddress> candidates = ResolveHost(host, port, family, type, protocol);
    // Set before any candidate is tried, so it tells a failed look-up from candidates that all
    // failed to connect.
    unresolved_ = candidates.empty();
    for (const ResolvedAddress& candidate : candidates) {
        const int fd =
            ::socket(candidate.family, candidate.type | SOCK_CLOEXEC, candidate.protocol);
        if (fd < 0) {
            continue;
        }
        // Connecting a UDP socket sends nothing: it fixes the peer and checks for a route. Success
        // therefore does not show that a server is there.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&candidate.address),
                      candidate.length) == 0) {
            socket_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

long SocketConnection::Send(const void* data, std::size_t length, int flags) {
    if (!IsOpen()) {
        return -1;
    }
    const ssize_t sent = ::send(socket_, data, length, flags | MSG_NOSIGNAL);
    return sent < 0 ? -1 : static_cast<long>(sent);
}

std::optional<std::string> SocketConnection::Receive() {
    return Receive(Timeout());
}

std::optional<std::string> SocketConnection::Receive(std::chrono::microseconds wait) {
    if (!IsOpen()) {
        return std::nullopt;
    }
    using Clock = std::chrono::steady_clock;
    // A fixed deadline, so that a wait interrupted by a signal goes on with the time left instead
    // of starting over.
    const auto deadline = Clock::now() + wait;

    pollfd waiting{socket_, POLLIN, 0};
    for (;;) {
        // Rounded up, as poll takes whole milliseconds: 500 microseconds left become 1 ms, not 0,
        // which would not wait. A deadline already past gives 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready > 0) {
            break;
        }
        if (ready == 0 || errno != EINTR) {
            return std::nullopt;
        }
    }

    // One byte more than the largest datagram, so that MSG_TRUNC tells an oversized one apart.
    std::string datagram(kMaxDatagram + 1, '\0');
    // MSG_TRUNC makes recv return the datagram's full length, so 10240 bytes pass and 12000 are
    // refused. A pending socket error also ends the poll, and recv then returns -1.
    const ssize_t received = ::recv(socket_, datagram.data(), datagram.size(), MSG_TRUNC);
    if (received <= 0 || static_cast<std::size_t>(received) > kMaxDatagram) {
        return std::nullopt;
    }
    datagram.resize(static_cast<std::size_t>(received));
    // Gives back the buffer's unused space, as a short reply would otherwise keep over 10 KB.
    datagram.shrink_to_fit();
    return datagram;
}

void SocketConnection::Close() {
    if (socket_ != kInvalidSocket) {
        ::close(socket_);
        socket_ = kInvalidSocket;
    }
}

} // namespace tarnwick
