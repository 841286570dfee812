#include "transport/socket_connection.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <netdb.h>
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
    unresolved_ = false;

    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = type;
    hints.ai_protocol = protocol;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        unresolved_ = true;
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> candidates(found, &freeaddrinfo);

    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC,
                                candidate->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (::connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0) {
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
    const auto deadline = Clock::now() + wait;

    pollfd waiting{socket_, POLLIN, 0};
    for (;;) {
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
    const ssize_t received = ::recv(socket_, datagram.data(), datagram.size(), MSG_TRUNC);
    if (received <= 0 || static_cast<std::size_t>(received) > kMaxDatagram) {
        return std::nullopt;
    }
    datagram.resize(static_cast<std::size_t>(received));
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
