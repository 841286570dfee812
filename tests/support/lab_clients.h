#pragma once

// Plain loopback clients for the lab's tests, as any query tool or browser would talk.

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::test {

// A UDP client socket on 127.0.0.1 (or another loopback address), on a free port unless told.
class UdpClient {
public:
    explicit UdpClient(const char* host = "127.0.0.1", std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind the test client");
        }
        port_ = ntohs(address.sin_port);
        // Room for a batch of replies while the test is busy elsewhere.
        const int size = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~UdpClient() { ::close(fd_); }
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    std::uint16_t Port() const { return port_; }

    void Send(std::uint16_t port, std::string_view bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    struct Datagram {
        std::uint16_t fromPort;
        std::string bytes;
    };

    // The next datagram within the wait, or nothing.
    std::optional<Datagram> Receive(std::chrono::milliseconds wait) const {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(wait.count())) <= 0) {
            return std::nullopt;
        }
        std::string buffer(65536, '\0');
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(got));
        return Datagram{ntohs(from.sin_port), std::move(buffer)};
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// One HTTP exchange over a plain TCP socket: sends the request bytes and reads until the server
// closes or the wait runs out. closed says which.
struct HttpAnswer {
    std::string bytes;
    bool closed = false;
};

inline HttpAnswer HttpExchange(std::uint16_t port, std::string_view request,
                               std::chrono::milliseconds wait) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    HttpAnswer answer;
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return answer;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            answer.closed = true;
            break;
        }
        answer.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return answer;
}

// The body of a complete HTTP answer (after the blank line), or the whole text without one.
inline std::string HttpBody(const std::string& answer) {
    const std::size_t blank = answer.find("\r\n\r\n");
    return blank == std::string::npos ? answer : answer.substr(blank + 4);
}

} // namespace tarnwick::test
