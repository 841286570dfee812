#pragma once

#include "core/transport/socket_address.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <sys/socket.h>
#include <utility>

namespace tarnwick {

// An unconnected, non-blocking UDP socket on a free port of its own. It takes datagrams from
// anyone, so its user tells its peer's replies apart by their source address and port.
class DatagramSocket {
public:
    DatagramSocket() = default;
    ~DatagramSocket() { Close(); }
    DatagramSocket(DatagramSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    DatagramSocket& operator=(DatagramSocket&& other) noexcept;
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // A socket of the family (AF_INET or AF_INET6; an IPv6 one takes IPv6 only) bound to a free
    // port of every local address; false when none can be made.
    bool Open(int family = AF_INET);
    void Close();
    // Lets the socket send to broadcast addresses; false when the system refused.
    bool EnableBroadcast() const;
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // The bound port, or 0 when closed.
    std::uint16_t LocalPort() const;

    // Sends the bytes in one datagram; false when the system refused it.
    bool SendTo(const SocketAddress& to, std::string_view bytes) const;

    struct Received {
        enum class Kind {
            Nothing,  // no datagram waiting
            Error,    // a pending error was read (an ICMP report): nothing else to take
            Datagram, // `length` bytes at the start of the buffer, from `from`
        };
        Kind kind = Kind::Nothing;
        std::size_t length = 0;
        bool truncated = false; // longer than the buffer: only the start was kept
        SocketAddress from;
    };
    // Takes one datagram without waiting.
    Received ReceiveFrom(std::span<char> buffer) const;

private:
    int fd_ = -1;
};

} // namespace tarnwick
