#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

// One connected UDP socket with a receive time-out. A query opens it, sends one request,
// reads one or more datagrams and closes it again; nothing stays open between queries.
class SocketConnection {
public:
    // The largest datagram delivered as data; anything longer counts as no reply.
    static constexpr std::size_t kMaxDatagram = 10240;

    SocketConnection() = default;
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;
    ~SocketConnection();

    // family, type and protocol as for socket(): callers pass AF_UNSPEC (IPv4 tried before
    // IPv6), SOCK_DGRAM, IPPROTO_UDP.
    bool Connect(const std::string& host, std::uint16_t port, int family, int type, int protocol);
    // Why the last Connect failed: the name could not be resolved, or no candidate connected.
    bool LastConnectWasUnresolved() const { return unresolved_; }

    long Send(const void* data, std::size_t length, int flags = 0);

    // One datagram, or nothing after the time-out, on an error or for an empty or oversized
    // datagram. The returned text always has a 0 byte behind its data (std::string keeps one).
    std::optional<std::string> Receive();
    // The same, waiting at most `wait` instead of the time-out.
    std::optional<std::string> Receive(std::chrono::microseconds wait);
    // The time-out as one duration.
    std::chrono::microseconds Timeout() const {
        return std::chrono::seconds(timeoutSeconds_) +
               std::chrono::microseconds(timeoutMicroseconds_);
    }

    void Close();
    bool IsOpen() const { return socket_ != kInvalidSocket; }

    void SetTimeout(int seconds, int microseconds = 0) {
        timeoutSeconds_ = seconds;
        timeoutMicroseconds_ = microseconds;
    }
    int TimeoutSeconds() const { return timeoutSeconds_; }
    int TimeoutMicroseconds() const { return timeoutMicroseconds_; }

private:
    static constexpr int kInvalidSocket = -1;

    int timeoutSeconds_ = 3;
    int timeoutMicroseconds_ = 0;
    int socket_ = kInvalidSocket;
    bool unresolved_ = false;
};

} // namespace tarnwick
