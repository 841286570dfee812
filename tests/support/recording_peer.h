/*
 * Listens on a free loopback UDP port and keeps the time at which the kernel received each
 * datagram, sending nothing back. The constructor readies the socket before it starts the serving
 * thread, and the destructor stops and joins that thread before it closes the descriptor. The
 * thread adds stamps under a mutex and readers copy them under the same one, so a test may ask
 * while datagrams are still coming in.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick::test {

// A silent UDP socket on 127.0.0.1 that notes when each datagram arrived, by the kernel's
// stamp: what a test of pacing needs to see, free of the test thread's own delays.
class RecordingPeer {
public:
    RecordingPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const int on = 1;
        // 4 << 20 is 4,194,304 bytes, so that a burst can queue while the thread is busy. The
        // kernel may grant less.
        const int buffer = 4 << 20;
        // Stamping is on before the bind, so even the first datagram carries a stamp. The port in
        // the address is 0, which lets the kernel pick a free one; getsockname then reads it back.
        if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind the recording peer");
        }
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    RecordingPeer(const RecordingPeer&) = delete;
    RecordingPeer& operator=(const RecordingPeer&) = delete;
    ~RecordingPeer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::uint16_t Port() const { return port_; }

    // The arrival of every datagram so far, in nanoseconds of the real-time clock, in order.
    std::vector<std::int64_t> Arrivals() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::int64_t> sorted = arrivals_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    void Serve() {
        char data[2048];
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            // The 20 ms limit bounds how long the destructor waits for the thread to see stop_.
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            iovec part{data, sizeof data};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (::recvmsg(fd_, &message, 0) < 0) {
                continue;
            }
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec stamp{};
                    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                    const std::lock_guard lock(mutex_);
                    // Widened before multiplying: 5 s and 7 ns become 5,000,000,007, too large for
                    // 32 bits.
                    arrivals_.push_back(std::int64_t{stamp.tv_sec} * 1'000'000'000 + stamp.tv_nsec);
                }
            }
        }
    }

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::int64_t> arrivals_;
    std::thread thread_;
};

} // namespace tarnwick::test
