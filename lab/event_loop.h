#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <queue>
#include <unordered_map>
#include <vector>

namespace tarnwick::lab {

class LoopContext;

// One socket served by the loop: a UDP game or master server now; an HTTP listener and its
// connections later. Runs on the loop thread only.
class Endpoint {
public:
    virtual ~Endpoint() = default;

    virtual int Fd() const = 0;
    // The poll events wanted this round (POLLIN; a stream with pending output adds POLLOUT).
    virtual short Events() const { return POLLIN; }
    // Called when poll reports revents for Fd(). Returning false closes and drops the endpoint.
    virtual bool OnReady(short revents, LoopContext& loop) = 0;
};

// What an endpoint may ask of the loop while it runs.
class LoopContext {
public:
    using Clock = std::chrono::steady_clock;

    // Runs task on the loop thread once delay has passed, unless owner is dropped first.
    virtual void After(const Endpoint* owner, Clock::duration delay,
                       std::function<void()> task) = 0;
    // Serves a new endpoint from the next round on (e.g. an accepted connection).
    virtual void Adopt(std::unique_ptr<Endpoint> endpoint) = 0;

protected:
    ~LoopContext() = default;
};

// One thread, one poll loop (epoll, so that a round costs the same with 20,000 sockets as with
// 20) over every endpoint and a wake-up pipe, and a timer queue; nothing in it ever sleeps
// except that poll itself.
class EventLoop final : private LoopContext {
public:
    EventLoop(); // throws std::runtime_error when the wake-up pipe or epoll cannot be made
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Before Run, from the thread that will start it.
    void Add(std::unique_ptr<Endpoint> endpoint);

    // Serves until RequestStop. Call on one thread only.
    void Run();

    // Any thread: runs task on the loop thread at its next round.
    void Post(std::function<void(LoopContext&)> task);
    // Any thread: makes Run return soon; pending timers are dropped.
    void RequestStop();

private:
    struct Timer {
        Clock::time_point due;
        std::uint64_t sequence; // keeps timers of the same instant in order
        const Endpoint* owner;
        std::function<void()> task;
    };
    struct Later {
        bool operator()(const Timer& a, const Timer& b) const {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    void After(const Endpoint* owner, Clock::duration delay, std::function<void()> task) override;
    void Adopt(std::unique_ptr<Endpoint> endpoint) override;

    // How long poll may wait: until the first timer is due, or for ever (nothing).
    std::optional<Clock::duration> PollTimeout() const;
    void RunDueTimers();
    void RunPosted();
    void Wake();
    void DrainWakePipe();
    // Watches the endpoint's socket for what it wants now; false when epoll refuses it.
    bool Watch(std::uint64_t id, Endpoint& endpoint, bool added);
    void Drop(const std::vector<std::uint64_t>& dead);

    struct Watched {
        std::unique_ptr<Endpoint> endpoint;
        short events = 0; // what epoll watches for it
    };
    std::unordered_map<std::uint64_t, Watched> endpoints_; // by epoll id; 0 is the wake-up pipe
    std::uint64_t nextId_ = 1;
    int epoll_ = -1;
    std::priority_queue<Timer, std::vector<Timer>, Later> timers_;
    std::uint64_t timerSequence_ = 0;

    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex postedMutex_;
    std::vector<std::function<void(LoopContext&)>> posted_;
};

} // namespace tarnwick::lab
