#pragma once

#include "lab/behaviour.h"
#include "lab/datagram_service.h"
#include "lab/event_loop.h"
#include "lab/network_faults.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::lab {

// What other threads may change or read about one farm socket while the loop serves it.
struct SlotControls {
    std::atomic<Behaviour> behaviour{Behaviour::Normal};
    std::atomic<int> delayMs{0};
    std::atomic<int> requests{0}; // every datagram received, answered or not
    std::atomic<int> humans{-1};  // the human players a game server reports; -1: as generated
    // Requests that came while the answer to an earlier one was still held back by the network:
    // a client that waits for each answer before it asks again never causes one.
    std::atomic<int> overlaps{0};
};

// A bound, non-blocking UDP socket that hands each datagram to its service and sends back
// what the service returns, at once or through the loop's timer queue. The network faults
// lose requests before the service sees them and hold back what it sends. Owns the socket.
class UdpEndpoint final : public Endpoint {
public:
    // index: the socket's place in the farm, which the faults' random draws depend on.
    UdpEndpoint(int fd, DatagramService& service, SlotControls& controls,
                const NetworkFaults& faults = {}, std::size_t index = 0);
    ~UdpEndpoint() override;
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    int Fd() const override { return fd_; }
    bool OnReady(short revents, LoopContext& loop) override;

private:
    int fd_;
    DatagramService& service_;
    SlotControls& controls_;
    NetworkFaults faults_;
    std::size_t index_;
    std::uint64_t arrivals_ = 0;     // datagrams that reached the socket, lost ones included
    int held_ = 0;                   // answers the network still holds back
    std::vector<Outgoing> outgoing_; // reused between requests
};

// Binds a UDP socket to host:port (port 0: any free port) and returns it with the bound port.
// host must be a numeric IPv4 or IPv6 address. Throws std::runtime_error naming the address
// and the reason when this fails.
int BindUdpSocket(const std::string& host, std::uint16_t port, std::uint16_t& boundPort);

} // namespace tarnwick::lab
