/*
 * Runs a small scripted UDP server on a free loopback port. One background thread takes a
 * datagram, records its text and kernel arrival time under a mutex, raises the request count, then
 * asks the script for the answers and sends them back to the sender. Requests are handled one at a
 * time, so a long script delays the next answer but not the next arrival stamp. The accessors
 * return copies and may be called while the thread runs.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick::test {

// A UDP socket on 127.0.0.1 that answers every datagram it receives with the datagrams the
// script function returns, each sent after its pause, and notes when each arrived by the
// kernel's stamp. For tests of the transport, the protocols and the refresh engine's pacing;
// game and master servers come from the lab.
class UdpPeer {
public:
    struct Datagram {
        std::string bytes;
        // Waited before this datagram is sent, counted from the end of the previous send.
        std::chrono::milliseconds pause{0};
    };
    using ScriptFunction = std::function<std::vector<Datagram>(const std::string& request)>;
    // One datagram or none.
    using ReplyFunction = std::function<std::optional<std::string>(const std::string& request)>;

    // Turns the optional reply into a script of one datagram without a pause, or an empty script.
    // With no reply the request is still recorded and counted, which is how a test plays a silent
    // server.
    explicit UdpPeer(ReplyFunction reply)
        : UdpPeer(ScriptFunction([reply = std::move(reply)](const std::string& request) {
              std::vector<Datagram> script;
              if (auto bytes = reply(request)) {
                  script.push_back({std::move(*bytes), {}});
              }
              return script;
          })) {}

    explicit UdpPeer(ScriptFunction script) : script_(std::move(script)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const int on = 1;
        // Port 0 in the address makes the kernel choose a free port, so peers can run side by
        // side; getsockname overwrites the address with the chosen one.
        if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a loopback UDP socket");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    ~UdpPeer() {
        // The flag is read between requests only, so the join can take one poll of 20 ms or the
        // remaining pauses of a running script. The socket must stay open until then.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::uint16_t Port() const { return port_; }
    // Raised after the request's text and stamp are stored and before its answers go out: a test
    // that reads 3 here finds at least 3 entries in AllRequests, but the third answer may still be
    // pending.
    int Requests() const { return requests_; }
    std::string LastRequest() const {
        const std::lock_guard lock(mutex_);
        return lastRequest_;
    }
    // Every request so far, in the order they came.
    std::vector<std::string> AllRequests() const {
        const std::lock_guard lock(mutex_);
        return allRequests_;
    }
    // When each datagram so far arrived, in nanoseconds of the real-time clock, in order.
    std::vector<std::int64_t> Arrivals() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::int64_t> sorted = arrivals_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    void Serve() {
        // Larger than any UDP payload over IPv4 (65,507 bytes), so no request is cut short.
        std::string buffer(65536, '\0');
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            sockaddr_in from{};
            iovec part{buffer.data(), buffer.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(fd_, &message, 0);
            if (got < 0) {
                continue;
            }
            const socklen_t length = message.msg_namelen;
            // An empty datagram gives got == 0 and an empty request, which is recorded and
            // answered like the others.
            const std::string request = buffer.substr(0, static_cast<std::size_t>(got));
            {
                const std::lock_guard lock(mutex_);
                lastRequest_ = request;
                allRequests_.push_back(request);
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr;
                     c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                        timespec stamp{};
                        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                        arrivals_.push_back(std::int64_t{stamp.tv_sec} * 1'000'000'000 +
                                            stamp.tv_nsec);
                    }
                }
            }
            ++requests_;
            // The script runs on this thread with the mutex released, so it may call the peer's
            // accessors, but state it shares with the test needs its own guard. Pauses add up: 10
            // ms and then 20 ms send at about 10 and 30 ms.
            for (const Datagram& datagram : script_(request)) {
                std::this_thread::sleep_for(datagram.pause);
                ::sendto(fd_, datagram.bytes.data(), datagram.bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    ScriptFunction script_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::string lastRequest_;
    std::vector<std::string> allRequests_;
    std::vector<std::int64_t> arrivals_;
    std::thread thread_;
};

} // namespace tarnwick::test
