/*
 * Runs one UDP query on a connected, non-blocking socket. Open picks the first candidate that
 * connects, Send returns the stamp from which a round trip is measured, and Receive sorts what one
 * read gave into nothing, error, unusable or datagram. ReceiveStamped does that reading for any
 * descriptor whose message the caller has prepared.
 */
#include "core/transport/query_socket.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {

QuerySocket& QuerySocket::operator=(QuerySocket&& other) noexcept {
    // Without this check, assigning a socket to itself would close its own descriptor.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

QuerySocket::OpenError QuerySocket::Open(std::span<const SocketAddress> candidates) {
    Close();
    for (const SocketAddress& candidate : candidates) {
        const int fd =
            ::socket(candidate.Family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd < 0) {
            // A shortage would meet the next candidate too, so it ends the search; other failures,
            // such as an unsupported family, only rule out this one.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                return OpenError::NoDescriptor;
            }
            continue;
        }
        if (::connect(fd, candidate.Get(), candidate.Length()) == 0) {
            EnableArrivalStamps(fd);
            fd_ = fd;
            return OpenError::None;
        }
        ::close(fd);
    }
    return OpenError::CannotConnect;
}

void QuerySocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<SendStamp> QuerySocket::Send(std::string_view request) const {
    // Taken before the send, so that time spent inside the call counts towards the round trip.
    const SendStamp stamp = SendStamp::Now();
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        return std::nullopt;
    }
    return stamp;
}

QuerySocket::Received QuerySocket::Receive(std::span<char> buffer) const {
    StampBuffer control;
    msghdr message{};
    // No room for a sender's address is given: a connected socket receives only from its peer.
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    return ReceiveStamped(fd_, buffer, message);
}

QuerySocket::Received ReceiveStamped(int fd, std::span<char> buffer, msghdr& message) {
    iovec part{buffer.data(), buffer.size()};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // MSG_TRUNC: the length of the whole datagram, even when it did not fit.
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC);
    QuerySocket::Received received;
    received.readAt = SteadyClock::now();
    if (got < 0) {
        received.kind = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR
                            ? QuerySocket::Received::Kind::Nothing
                            : QuerySocket::Received::Kind::Error;
        return received;
    }
    // A datagram that exactly fills the buffer is refused as well: with 1,401 bytes of room, 1,400
    // are accepted and 1,401 are not.
    if (got == 0 || static_cast<std::size_t>(got) >= buffer.size()) {
        received.kind = QuerySocket::Received::Kind::Unusable;
        return received;
    }
    received.kind = QuerySocket::Received::Kind::Datagram;
    received.length = static_cast<std::size_t>(got);
    // The stamp is read from the control data that recvmsg left in the caller's buffer.
    received.arrival = ArrivalStampOf(message);
    return received;
}

} // namespace tarnwick
