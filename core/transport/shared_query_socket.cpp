/*
 * Sends and receives the datagrams of many queries over one UDP socket per address family.
 * SharedQuerySockets opens a family's socket when it is first asked for; requests then go out with
 * a send stamp, and each datagram read comes back with its sender's key, by which the caller finds
 * the query it belongs to. Lost datagrams are counted from two sources, the counter attached to
 * received datagrams and the socket's memory statistics, and the higher one is reported. A socket
 * must be open before it sends or receives.
 */
#include "core/transport/shared_query_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Room for about 4,000 queued replies in the kernel's accounting (it doubles what it is asked
// for): a refresh sends 5,000 requests a second, so the loop may fall behind by most of a
// second before a reply is lost.
constexpr int kWantedReceiveBuffer = 8 << 20;

// Reads back what the kernel really set, which may differ from the size asked for; 0 when it
// cannot be read.
int GrantedReceiveBuffer(int fd) {
    int granted = 0;
    socklen_t length = sizeof granted;
    return ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0 ? granted : 0;
}

// Beyond the system's limit for unprivileged sockets when the process may (as root), else up to
// that limit.
int SizeReceiveBuffer(int fd) {
    const int wanted = kWantedReceiveBuffer;
    // SO_RCVBUFFORCE needs the CAP_NET_ADMIN capability. The plain option is cut to the system's
    // limit without an error, so the granted size is read back instead of assumed.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
    return GrantedReceiveBuffer(fd);
}

// The stamp and the drop counter.
struct ControlBuffer {
    // CMSG_SPACE counts each part's header and padding as well as its data. The alignment lets the
    // CMSG macros view the bytes as cmsghdr.
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(timespec)) + CMSG_SPACE(sizeof(std::uint32_t))]{};
};

// Walks the control parts that came with a datagram; nothing means that no drop counter was
// attached, which is not the same as a count of 0.
std::optional<std::uint32_t> DropCountOf(const msghdr& message) {
    for (const cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
         part = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(part))) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SO_RXQ_OVFL &&
            part->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t))) {
            std::uint32_t count = 0;
            // Copied byte by byte, as CMSG_DATA is not guaranteed to be aligned for the type.
            std::memcpy(&count, CMSG_DATA(part), sizeof count);
            return count;
        }
    }
    return std::nullopt;
}

} // namespace

// The socket held so far is closed first, or its descriptor would leak. The source is left at -1,
// so that its destructor does not close the descriptor that moved here.
SharedQuerySocket& SharedQuerySocket::operator=(SharedQuerySocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        receiveBuffer_ = other.receiveBuffer_;
        drops_ = other.drops_;
    }
    return *this;
}

// Replaces a socket that is already open. When no new one can be had, the object stays closed.
SharedQuerySocket::OpenError SharedQuerySocket::Open(int family) {
    Close();
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        // These errors mean a shortage that may pass, so they are kept apart from a family the
        // system does not offer.
        return errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM
                   ? OpenError::NoDescriptor
                   : OpenError::Unsupported;
    }
    const int on = 1;
    if (family == AF_INET6) {
        // IPv4 servers have a socket of their own; mapped addresses would only confuse the keys.
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    // Both options are set before the first send, so that the replies carry their stamp and drop
    // count.
    EnableArrivalStamps(fd);
    ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    // The socket gets its free port with the first send.
    fd_ = fd;
    receiveBuffer_ = SizeReceiveBuffer(fd);
    // The kernel counts drops per socket, so a new one starts from 0.
    drops_ = 0;
    return OpenError::None;
}

void SharedQuerySocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Takes the higher of the count last read in Receive and the kernel's present one. After Close
// only the former is left, so the total of a finished socket can still be read.
std::uint32_t SharedQuerySocket::Drops() const {
    std::uint32_t drops = drops_;
    // The kernel's own count covers drops after the last datagram read, too.
    std::uint32_t memory[SK_MEMINFO_VARS]{};
    socklen_t length = sizeof memory;
    // The kernel may fill in fewer entries than there is room for; the length must reach past the
    // start of the drops entry before that entry counts.
    if (fd_ >= 0 && ::getsockopt(fd_, SOL_SOCKET, SO_MEMINFO, memory, &length) == 0 &&
        length > SK_MEMINFO_DROPS * sizeof(std::uint32_t)) {
        drops = std::max(drops, memory[SK_MEMINFO_DROPS]);
    }
    return drops;
}

std::optional<SendStamp> SharedQuerySocket::SendTo(const SocketAddress& to,
                                                   std::string_view request) const {
    // Taken before the call, so that the stamp is never later than the datagram's departure.
    const SendStamp stamp = SendStamp::Now();
    // With MSG_DONTWAIT a full send buffer makes the send fail at once instead of holding up the
    // caller.
    if (::sendto(fd_, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT, to.Get(),
                 to.Length()) < 0) {
        return std::nullopt;
    }
    return stamp;
}

SharedQuerySocket::Received SharedQuerySocket::Receive(std::span<char> buffer) {
    sockaddr_storage from{};
    ControlBuffer control;
    msghdr message{};
    // message only points to from and control, so both must live until the sender and the drop
    // count have been read.
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    Received received;
    received.datagram = ReceiveStamped(fd_, buffer, message);
    // Without a datagram there is no sender to name, so from stays empty.
    if (received.datagram.kind == QuerySocket::Received::Kind::Nothing ||
        received.datagram.kind == QuerySocket::Received::Kind::Error) {
        return received;
    }
    received.from = EndpointKey::Of(
        SocketAddress(reinterpret_cast<const sockaddr*>(&from), message.msg_namelen));
    if (const std::optional<std::uint32_t> drops = DropCountOf(message)) {
        // The kernel's counter is a running total, so it is not added up: 5 and then 7 means 7
        // drops, not 12.
        drops_ = std::max(drops_, *drops);
    }
    return received;
}

std::optional<std::size_t> SharedQuerySockets::IndexOf(int family) {
    switch (family) {
    case AF_INET:
        return 0;
    case AF_INET6:
        return 1;
    default:
        return std::nullopt;
    }
}

// Both out values are reset first, so nothing from an earlier call remains. A second call for the
// same family returns the same socket with opened false; after a failed opening the next call
// tries again.
SharedQuerySocket* SharedQuerySockets::Get(int family, bool& opened,
                                           SharedQuerySocket::OpenError& error) {
    opened = false;
    error = SharedQuerySocket::OpenError::None;
    const std::optional<std::size_t> index = IndexOf(family);
    if (!index) {
        error = SharedQuerySocket::OpenError::Unsupported;
        return nullptr;
    }
    SharedQuerySocket& socket = sockets_[*index];
    if (!socket.IsOpen()) {
        error = socket.Open(family);
        if (error != SharedQuerySocket::OpenError::None) {
            return nullptr;
        }
        opened = true;
    }
    return &socket;
}

std::uint32_t SharedQuerySockets::Drops() const {
    std::uint32_t drops = 0;
    for (const SharedQuerySocket& socket : sockets_) {
        drops += socket.Drops();
    }
    return drops;
}

int SharedQuerySockets::ReceiveBufferBytes() const {
    int largest = 0;
    for (const SharedQuerySocket& socket : sockets_) {
        // A closed socket still remembers its old buffer size, so it is counted as 0 here.
        largest = std::max(largest, socket.IsOpen() ? socket.ReceiveBufferBytes() : 0);
    }
    return largest;
}

} // namespace tarnwick
