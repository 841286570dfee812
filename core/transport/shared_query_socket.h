#pragma once

#include "core/transport/arrival_stamp.h"
#include "core/transport/endpoint_key.h"
#include "core/transport/query_socket.h"
#include "core/transport/socket_address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace tarnwick {

// One unconnected, non-blocking UDP socket of one address family that sends the requests of
// many queries and receives all their replies, so that a query waiting for a silent server
// holds no descriptor of its own. The caller tells the replies apart by their source address
// and port. The kernel stamps each arrival, its receive buffer is made large enough for a
// burst of replies, and it counts the datagrams it had to drop for want of room.
class SharedQuerySocket {
public:
    enum class OpenError {
        None,
        NoDescriptor, // the process or the system is out of sockets for now
        Unsupported,  // the system has no socket of this family
    };

    SharedQuerySocket() = default;
    ~SharedQuerySocket() { Close(); }
    SharedQuerySocket(SharedQuerySocket&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), receiveBuffer_(other.receiveBuffer_),
          drops_(other.drops_) {}
    SharedQuerySocket& operator=(SharedQuerySocket&& other) noexcept;
    SharedQuerySocket(const SharedQuerySocket&) = delete;
    SharedQuerySocket& operator=(const SharedQuerySocket&) = delete;

    // A socket of the family (AF_INET or AF_INET6; an IPv6 one takes IPv6 only) on a free port.
    OpenError Open(int family);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // The receive buffer the kernel granted, in its own accounting (bytes).
    int ReceiveBufferBytes() const { return receiveBuffer_; }
    // Datagrams the kernel dropped because the receive buffer was full, as far as it has told.
    std::uint32_t Drops() const;

    // Sends the whole request in one datagram to the address; the stamp of the moment it went
    // out, or nothing when the send failed.
    std::optional<SendStamp> SendTo(const SocketAddress& to, std::string_view request) const;

    struct Received {
        QuerySocket::Received datagram;  // as a query's own socket would have received it
        std::optional<EndpointKey> from; // where it came from (nothing: an unknown family)
    };
    // Reads one datagram without waiting into the buffer, which must be one byte larger than
    // the largest datagram accepted, so that a longer one is told apart.
    Received Receive(std::span<char> buffer);

private:
    int fd_ = -1;
    int receiveBuffer_ = 0;
    std::uint32_t drops_ = 0;
};

// The shared sockets of one refresh, one per address family, each opened when a server of its
// family is first asked.
class SharedQuerySockets {
public:
    static constexpr std::size_t kFamilies = 2; // AF_INET, AF_INET6

    // The index of a family's socket, or nothing for a family without one.
    static std::optional<std::size_t> IndexOf(int family);

    // The family's socket, opened now if it was not; opened says whether it was opened by
    // this call (so that its owner can start watching it). Null with the reason when it cannot
    // be had.
    SharedQuerySocket* Get(int family, bool& opened, SharedQuerySocket::OpenError& error);
    SharedQuerySocket& At(std::size_t index) { return sockets_[index]; }
    const SharedQuerySocket& At(std::size_t index) const { return sockets_[index]; }

    // The datagrams every socket dropped, and the largest receive buffer granted.
    std::uint32_t Drops() const;
    int ReceiveBufferBytes() const;

private:
    std::array<SharedQuerySocket, kFamilies> sockets_;
};

} // namespace tarnwick
