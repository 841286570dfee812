#pragma once

#include "lab/behaviour.h"
#include "lab/datagram_service.h"
#include "lab/network_faults.h"
#include "lab/sim_server.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::lab {

class Endpoint;
class EventLoop;
class HttpListService;

// Many simulated servers in one process: one UDP socket each (a master too; the ETQW list
// server one listening TCP socket and its connections), all served by one thread with one poll
// loop. Add servers, Start, add their master (it lists the bound ports), talk to them on
// loopback, Stop (or destroy). The network faults apply to every UDP socket of the farm.
class ServerFarm {
public:
    explicit ServerFarm(std::string host = "127.0.0.1", NetworkFaults faults = {});
    ~ServerFarm(); // stops and joins
    ServerFarm(const ServerFarm&) = delete;
    ServerFarm& operator=(const ServerFarm&) = delete;

    // Adds a game server that will listen on port (0: a free port chosen at bind time), with
    // server.behaviour and server.delayMs as its first state. Returns its index. Before Start
    // the socket is bound by Start; after Start it is bound at once (and may throw as Start).
    std::size_t Add(SimServer server, std::uint16_t port = 0);
    // The same for any other datagram service (e.g. a master server).
    std::size_t AddService(std::unique_ptr<DatagramService> service, std::uint16_t port = 0);
    // An HTTP list server (the ETQW master) on a TCP port of the farm's host, served by the same
    // loop. The caller keeps the service to change its list or mode; RequestCount counts its
    // requests.
    std::size_t AddHttpService(std::shared_ptr<HttpListService> service, std::uint16_t port = 0);

    // Raises the open-file limit to its hard limit, binds every socket and starts the loop.
    // Throws std::runtime_error naming the address when a bind fails (nothing stays bound).
    void Start();
    // Stops the loop and closes every socket; safe to call twice. Indices and ports stay readable.
    void Stop();

    const std::string& Host() const { return host_; }
    std::size_t Size() const;
    std::uint16_t PortOf(std::size_t i) const;
    std::string AddressOf(std::size_t i) const; // "host:port" ("[host]:port" for IPv6)
    // The game server at i, or nullptr when i holds another kind of service (a master).
    const SimServer* ServerAt(std::size_t i) const;

    // Thread-safe; take effect from the next request.
    void SetBehaviour(std::size_t i, Behaviour behaviour);
    void SetDelay(std::size_t i, int delayMs);
    // How many human players the game server at i reports from now on (players join or leave;
    // never more players than its maximum); -1 goes back to those it was generated with.
    void SetHumans(std::size_t i, int humans);
    Behaviour BehaviourOf(std::size_t i) const;
    // Thread-safe: datagrams received by server i so far, whether answered or not.
    int RequestCount(std::size_t i) const;
    // Thread-safe: requests server i received while its answer to an earlier one was still held
    // back by the network (the latency), i.e. with two requests of a client in flight.
    int OverlapCount(std::size_t i) const;

private:
    struct Slot;
    Slot& SlotAt(std::size_t i) const;
    std::size_t AddSlot(std::unique_ptr<Slot> slot);
    void Bind(Slot& slot);
    // The endpoint that serves a bound slot; takes its socket.
    std::unique_ptr<Endpoint> EndpointFor(Slot& slot) const;

    std::string host_;
    NetworkFaults faults_;
    mutable std::mutex slotsMutex_; // guards the vector; each Slot is stable and self-guarded
    std::vector<std::unique_ptr<Slot>> slots_;
    std::unique_ptr<EventLoop> loop_;
    std::thread thread_;
    bool started_ = false;
    bool stopped_ = false;
};

} // namespace tarnwick::lab
