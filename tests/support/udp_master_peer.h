#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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

// A UDP socket on 127.0.0.1 that answers every datagram with the same script of datagrams, sent
// in order, each after its pause. For the master protocols, whose answer spans several
// datagrams; real master programs come from the lab.
class UdpMasterPeer {
public:
    struct Datagram {
        std::string bytes;
        std::chrono::milliseconds pause{0};
    };

    explicit UdpMasterPeer(std::vector<Datagram> script) : script_(std::move(script)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a loopback UDP socket");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    UdpMasterPeer(const UdpMasterPeer&) = delete;
    UdpMasterPeer& operator=(const UdpMasterPeer&) = delete;
    ~UdpMasterPeer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::uint16_t Port() const { return port_; }
    int Requests() const { return requests_; }
    std::string LastRequest() const {
        const std::lock_guard lock(mutex_);
        return lastRequest_;
    }

private:
    void Serve() {
        std::string buffer(65536, '\0');
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) {
                continue;
            }
            {
                const std::lock_guard lock(mutex_);
                lastRequest_ = buffer.substr(0, static_cast<std::size_t>(got));
            }
            ++requests_;
            for (const Datagram& datagram : script_) {
                std::this_thread::sleep_for(datagram.pause);
                ::sendto(fd_, datagram.bytes.data(), datagram.bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    std::vector<Datagram> script_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::string lastRequest_;
    std::thread thread_;
};

} // namespace tarnwick::test
