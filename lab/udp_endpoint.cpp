/*
 * Receives datagrams on one UDP socket, has a DatagramService answer them and sends the answers
 * back to the sender, either at once or through a timer of the event loop. BindUdpSocket opens and
 * binds a non-blocking descriptor, and a UdpEndpoint closes the one it was given when it is
 * destroyed. The shared SlotControls supply the current behaviour and collect the counters, while
 * held_ links the timers to the receive loop by counting answers that still wait.
 */
#include "lab/udp_endpoint.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::lab {
namespace {

// The most datagrams taken from one socket per round, so that one busy socket cannot starve
// the others.
constexpr int kDatagramsPerRound = 64;

// An IPv6 address contains colons itself, so it gets brackets to set it apart from the port.
std::string Describe(const std::string& host, std::uint16_t port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

// The descriptor belongs to the endpoint from here on: the caller must not close it or give it to
// a second endpoint.
UdpEndpoint::UdpEndpoint(int fd, DatagramService& service, SlotControls& controls,
                         const NetworkFaults& faults, std::size_t index)
    : fd_(fd), service_(service), controls_(controls), faults_(faults), index_(index) {}

UdpEndpoint::~UdpEndpoint() {
    ::close(fd_);
}

bool UdpEndpoint::OnReady(short revents, LoopContext& loop) {
    // POLLERR counts as readable because the receive call below also collects a pending socket
    // error, which would otherwise keep waking the loop.
    if ((revents & (POLLIN | POLLERR)) == 0) {
        return true;
    }
    // One buffer for the whole loop thread: a datagram never exceeds 64 KiB.
    thread_local std::vector<char> buffer(65536);
    for (int n = 0; n < kDatagramsPerRound; ++n) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            break; // EAGAIN, or an error a later datagram may not have
        }
        // Counted before the loss test, so a lost datagram uses up a number too. The same number
        // selects the network delay further down.
        const std::uint64_t arrival = arrivals_++;
        if (LosesRequest(faults_, index_, arrival)) {
            continue; // lost on the way: the server never saw it
        }
        controls_.requests.fetch_add(1);
        // Counts a request that arrives while at least one delayed answer is still unsent.
        if (held_ > 0) {
            controls_.overlaps.fetch_add(1);
        }
        // Read once for each datagram, so a change made while running takes effect with the next
        // request.
        const ServiceState state{controls_.behaviour.load(), controls_.delayMs.load(),
                                 controls_.humans.load()};
        // The list is reused between datagrams; without clearing it, earlier answers would go out
        // again.
        outgoing_.clear();
        service_.Answer(std::string_view(buffer.data(), static_cast<std::size_t>(got)), state,
                        outgoing_);
        const std::chrono::microseconds network = NetworkDelay(faults_, index_, arrival);
        for (Outgoing& out : outgoing_) {
            const auto delay = out.delay + network;
            if (delay.count() <= 0) {
                ::sendto(fd_, out.bytes.data(), out.bytes.size(), MSG_DONTWAIT,
                         reinterpret_cast<const sockaddr*>(&from), fromLength);
                continue;
            }
            ++held_;
            // The timer runs after from and outgoing_ have been reused, so it carries its own
            // address and bytes. It also uses this, so it must not run once the endpoint is gone.
            loop.After(this, delay, [this, from, fromLength, bytes = std::move(out.bytes)] {
                --held_;
                ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
                         reinterpret_cast<const sockaddr*>(&from), fromLength);
            });
        }
    }
    return true;
}

int BindUdpSocket(const std::string& host, std::uint16_t port, std::uint16_t& boundPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // The numeric flags rule out any name lookup, so a host name fails here at once instead of
    // waiting for a resolver.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (status != 0 || found == nullptr) {
        throw std::runtime_error("cannot bind UDP " + Describe(host, port) +
                                 ": not a numeric IPv4 or IPv6 address");
    }
    const int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Saved first, because the cleanup calls may change errno before the message is built.
        const int error = errno;
        ::freeaddrinfo(found);
        throw std::runtime_error("cannot open a UDP socket for " + Describe(host, port) + ": " +
                                 std::strerror(error));
    }
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
        const int error = errno;
        ::freeaddrinfo(found);
        ::close(fd);
        throw std::runtime_error("cannot bind UDP " + Describe(host, port) + ": " +
                                 std::strerror(error));
    }
    ::freeaddrinfo(found);

    // With port 0 the system picks a free port, and only the bound socket can tell which one.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    if (bound.ss_family == AF_INET6) {
        boundPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    } else {
        boundPort = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    }
    // The caller now owns the descriptor and has to see that it gets closed.
    return fd;
}

} // namespace tarnwick::lab
