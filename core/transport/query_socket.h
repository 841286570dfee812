#pragma once

#include "core/transport/arrival_stamp.h"
#include "core/transport/socket_address.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace tarnwick {

// The non-blocking form of SocketConnection for a loop that runs many queries at once: one
// connected UDP socket per query, whose arrivals the kernel stamps.
class QuerySocket {
public:
    enum class OpenError {
        None,
        NoDescriptor,  // the process or the system is out of sockets for now
        CannotConnect, // no candidate address connected
    };

    QuerySocket() = default;
    ~QuerySocket() { Close(); }
    QuerySocket(QuerySocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    QuerySocket& operator=(QuerySocket&& other) noexcept;
    QuerySocket(const QuerySocket&) = delete;
    QuerySocket& operator=(const QuerySocket&) = delete;

    // Connects to the first candidate that takes it, in order, as Connect does.
    OpenError Open(std::span<const SocketAddress> candidates);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Sends the whole request in one datagram; the stamp of the moment it went out, or
    // nothing when the send failed.
    std::optional<SendStamp> Send(std::string_view request) const;

    struct Received {
        enum class Kind {
            Nothing,  // nothing to read after all (a spurious wake-up): keep waiting
            Error,    // the socket reported an error (e.g. port unreachable): no reply
            Unusable, // an empty datagram, or one over `capacity - 1` bytes: no reply
            Datagram, // one datagram of `length` bytes at the start of the buffer
        };
        Kind kind = Kind::Nothing;
        std::size_t length = 0;
        std::optional<timespec> arrival; // the kernel's stamp
        SteadyClock::time_point readAt;
    };
    // Reads one datagram without waiting into the buffer, which must be one byte larger than
    // the largest datagram accepted, so that a longer one is told apart.
    Received Receive(std::span<char> buffer) const;

private:
    int fd_ = -1;
};

// Reads one datagram without waiting from a non-blocking UDP socket whose arrivals are stamped,
// as QuerySocket::Receive does, through the message the caller prepared with room for the
// control data (and the sender's address, when it wants it); the iovec is set here.
QuerySocket::Received ReceiveStamped(int fd, std::span<char> buffer, msghdr& message);

} // namespace tarnwick
