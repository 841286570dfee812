/*
 * Runs a set of simulated services on one background thread. The Add methods wrap a service in a
 * Slot; Start binds the sockets, hands each to an endpoint in the event loop and starts the
 * thread, and later additions are bound at once and posted to the loop. Setters reach a running
 * service through its slot's controls. started_ and stopped_ are plain bools, so adding, starting
 * and stopping need one controlling thread, and a stopped farm cannot start again.
 */
#include "lab/server_farm.h"

#include "lab/event_loop.h"
#include "lab/game_server_service.h"
#include "lab/http_list_service.h"
#include "lab/udp_endpoint.h"
#include "platform/process/open_file_limit.h"

#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace tarnwick::lab {

struct ServerFarm::Slot {
    std::unique_ptr<DatagramService> service;
    std::shared_ptr<HttpListService> http; // set instead of service for an HTTP list server
    const SimServer* server = nullptr;     // set when the service is a game server
    std::uint16_t requestedPort = 0;
    std::size_t index = 0; // in the farm
    // Atomic because PortOf reads it after slotsMutex_ is released; 0 until a bind succeeds.
    std::atomic<std::uint16_t> port{0};
    int fd = -1; // bound, not yet handed to the loop
    SlotControls controls;
};

ServerFarm::ServerFarm(std::string host, NetworkFaults faults)
    : host_(std::move(host)), faults_(faults) {}

ServerFarm::~ServerFarm() {
    Stop();
}

std::size_t ServerFarm::Add(SimServer server, std::uint16_t port) {
    auto slot = std::make_unique<Slot>();
    auto service = std::make_unique<GameServerService>(std::move(server));
    // The service object stays where it is when its unique_ptr moves into the slot below, so this
    // pointer remains valid.
    slot->server = &service->Server();
    slot->controls.behaviour.store(service->Server().behaviour);
    slot->controls.delayMs.store(service->Server().delayMs);
    slot->service = std::move(service);
    slot->requestedPort = port;
    return AddSlot(std::move(slot));
}

std::size_t ServerFarm::AddService(std::unique_ptr<DatagramService> service, std::uint16_t port) {
    auto slot = std::make_unique<Slot>();
    slot->service = std::move(service);
    slot->requestedPort = port;
    return AddSlot(std::move(slot));
}

std::size_t ServerFarm::AddHttpService(std::shared_ptr<HttpListService> service,
                                       std::uint16_t port) {
    auto slot = std::make_unique<Slot>();
    slot->http = std::move(service);
    slot->requestedPort = port;
    return AddSlot(std::move(slot));
}

std::unique_ptr<Endpoint> ServerFarm::EndpointFor(Slot& slot) const {
    // The socket has one owner at a time: from here the endpoint gets it and the slot's fd reads
    // -1, so the slot cannot hand it out twice.
    const int fd = std::exchange(slot.fd, -1);
    if (slot.http) {
        return MakeHttpListener(fd, slot.http);
    }
    return std::make_unique<UdpEndpoint>(fd, *slot.service, slot.controls, faults_, slot.index);
}

std::size_t ServerFarm::AddSlot(std::unique_ptr<Slot> slot) {
    if (stopped_) {
        throw std::logic_error("ServerFarm: cannot add a server after Stop");
    }
    Slot& added = *slot;
    std::size_t index = 0;
    if (started_) {
        Bind(added); // throws before the slot is listed
    }
    {
        std::lock_guard lock(slotsMutex_);
        index = slots_.size();
        added.index = index;
        slots_.push_back(std::move(slot));
    }
    if (started_) {
        // Made here so that the socket is closed even if the loop stops before adopting it.
        auto endpoint = std::make_shared<std::unique_ptr<Endpoint>>(EndpointFor(added));
        // The shared_ptr keeps the lambda copyable, which a captured unique_ptr would not allow.
        loop_->Post([endpoint](LoopContext& loop) { loop.Adopt(std::move(*endpoint)); });
    }
    return index;
}

void ServerFarm::Bind(Slot& slot) {
    std::uint16_t bound = 0;
    slot.fd = slot.http ? ListenTcp(host_, slot.requestedPort, bound)
                        : BindUdpSocket(host_, slot.requestedPort, bound);
    slot.port.store(bound);
}

void ServerFarm::Start() {
    if (started_ || stopped_) {
        throw std::logic_error("ServerFarm: Start may be called once");
    }
    // Every simulated server holds a socket.
    tarnwick::RaiseOpenFileLimit();
    loop_ = std::make_unique<EventLoop>();
    std::vector<Slot*> slots;
    {
        std::lock_guard lock(slotsMutex_);
        for (const auto& slot : slots_) {
            slots.push_back(slot.get());
        }
    }
    // All sockets are bound before any goes to the loop, so on failure every open one still sits
    // in its slot's fd and can be closed here. started_ stays false, so Start may be tried again.
    try {
        for (Slot* slot : slots) {
            Bind(*slot);
        }
    } catch (...) {
        for (Slot* slot : slots) {
            if (slot->fd >= 0) {
                ::close(slot->fd);
                slot->fd = -1;
                slot->port.store(0);
            }
        }
        loop_.reset();
        throw;
    }
    // The thread is not running yet, so endpoints go in directly instead of through Post.
    for (Slot* slot : slots) {
        loop_->Add(EndpointFor(*slot));
    }
    thread_ = std::thread([loop = loop_.get()] { loop->Run(); });
    started_ = true;
}

void ServerFarm::Stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    // The join must come before the reset, because the thread runs on a raw pointer to the loop. A
    // farm that never started has no thread to join.
    if (thread_.joinable()) {
        loop_->RequestStop();
        thread_.join();
    }
    loop_.reset(); // closes every socket
}

// The lock covers the lookup alone. The reference outlives it because slots are never removed and
// a growing vector moves just the pointers to them.
ServerFarm::Slot& ServerFarm::SlotAt(std::size_t i) const {
    std::lock_guard lock(slotsMutex_);
    if (i >= slots_.size()) {
        throw std::out_of_range("ServerFarm: no server at index " + std::to_string(i));
    }
    return *slots_[i];
}

std::size_t ServerFarm::Size() const {
    std::lock_guard lock(slotsMutex_);
    return slots_.size();
}

std::uint16_t ServerFarm::PortOf(std::size_t i) const {
    return SlotAt(i).port.load();
}

std::string ServerFarm::AddressOf(std::size_t i) const {
    // A colon in the host marks IPv6, which needs brackets to set the port apart. The port reads 0
    // while the slot is unbound.
    const bool v6 = host_.find(':') != std::string::npos;
    return (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(PortOf(i));
}

const SimServer* ServerFarm::ServerAt(std::size_t i) const {
    return SlotAt(i).server;
}

void ServerFarm::SetBehaviour(std::size_t i, Behaviour behaviour) {
    SlotAt(i).controls.behaviour.store(behaviour);
}

void ServerFarm::SetDelay(std::size_t i, int delayMs) {
    SlotAt(i).controls.delayMs.store(delayMs);
}

void ServerFarm::SetHumans(std::size_t i, int humans) {
    SlotAt(i).controls.humans.store(humans);
}

Behaviour ServerFarm::BehaviourOf(std::size_t i) const {
    return SlotAt(i).controls.behaviour.load();
}

int ServerFarm::OverlapCount(std::size_t i) const {
    return SlotAt(i).controls.overlaps.load();
}

// An HTTP service keeps its own count, as its listener is not given the slot's controls.
int ServerFarm::RequestCount(std::size_t i) const {
    const Slot& slot = SlotAt(i);
    return slot.http ? slot.http->Requests() : slot.controls.requests.load();
}

} // namespace tarnwick::lab
