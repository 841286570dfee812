/*
 * Serves sockets, timers and tasks from other threads on one thread, around a single epoll wait.
 * Epoll hands back an endpoint's id with its events; the loop looks the endpoint up, lets it act,
 * then registers whatever events it wants next. Endpoints that are done are collected during a
 * round and dropped after it, and due timers run last. Other threads touch only the mutex-guarded
 * task list, the atomic stop flag and the pipe that ends the wait. The endpoint map has no lock,
 * so endpoints come in before Run or through Adopt on the loop thread.
 */
#include "lab/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <unistd.h>

namespace tarnwick::lab {
namespace {

// Both pipe ends need this: a blocking read would hang DrainWakePipe once the pipe is empty, and a
// blocking write would stall a thread that posts into a full one.
void MakeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

constexpr std::uint64_t kWakeId = 0;

} // namespace

EventLoop::EventLoop() {
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error(std::string("cannot create the lab's wake-up pipe: ") +
                                 std::strerror(errno));
    }
    wakeRead_ = ends[0];
    wakeWrite_ = ends[1];
    MakeNonBlocking(wakeRead_);
    MakeNonBlocking(wakeWrite_);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeId;
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeRead_, &wake) != 0) {
        // Saved first, because the close calls below may overwrite errno before the message is
        // built.
        const int error = errno;
        ::close(wakeRead_);
        ::close(wakeWrite_);
        // The destructor does not run when a constructor throws, so everything is closed here;
        // epoll_ is still -1 if creating it was what failed.
        if (epoll_ >= 0) {
            ::close(epoll_);
        }
        throw std::runtime_error(std::string("cannot create the lab's epoll instance: ") +
                                 std::strerror(error));
    }
}

EventLoop::~EventLoop() {
    endpoints_.clear();
    ::close(epoll_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

// An endpoint whose wishes have not changed costs no system call. The map entry for id must exist
// already, since at() throws otherwise.
bool EventLoop::Watch(std::uint64_t id, Endpoint& endpoint, bool added) {
    const short wanted = endpoint.Events();
    Watched& watched = endpoints_.at(id);
    if (added && watched.events == wanted) {
        return true;
    }
    // The poll bits can go to epoll unchanged only because the values match. Errors and hang-ups
    // are not asked for: epoll reports them anyway.
    static_assert(POLLIN == EPOLLIN && POLLOUT == EPOLLOUT);
    epoll_event event{};
    event.events = static_cast<std::uint32_t>(wanted & (POLLIN | POLLOUT));
    event.data.u64 = id;
    if (::epoll_ctl(epoll_, added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, endpoint.Fd(), &event) != 0) {
        return false;
    }
    // Recorded only once epoll has accepted it, so the early return above compares with what is
    // really registered.
    watched.events = wanted;
    return true;
}

void EventLoop::Add(std::unique_ptr<Endpoint> endpoint) {
    const std::uint64_t id = nextId_++;
    Endpoint& added = *endpoint;
    // The entry goes in before Watch, which looks it up by id. If epoll refuses the socket,
    // erasing the entry destroys the endpoint.
    endpoints_.emplace(id, Watched{std::move(endpoint), 0});
    if (!Watch(id, added, false)) {
        std::fprintf(stderr, "tarnwick-lab: cannot watch a socket: %s\n", std::strerror(errno));
        endpoints_.erase(id);
    }
}

void EventLoop::Adopt(std::unique_ptr<Endpoint> endpoint) {
    Add(std::move(endpoint));
}

// No wake-up is needed: this runs on the loop thread, and Run works out its timeout afresh before
// each wait.
void EventLoop::After(const Endpoint* owner, Clock::duration delay, std::function<void()> task) {
    timers_.push(Timer{Clock::now() + delay, timerSequence_++, owner, std::move(task)});
}

void EventLoop::Post(std::function<void(LoopContext&)> task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    // Only after the task is queued: a byte written earlier could be drained while the list was
    // still empty, and the task would wait for some later wake-up.
    Wake();
}

void EventLoop::RequestStop() {
    stop_.store(true);
    Wake();
}

void EventLoop::Wake() {
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void EventLoop::DrainWakePipe() {
    char buffer[256];
    while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
}

std::optional<EventLoop::Clock::duration> EventLoop::PollTimeout() const {
    if (timers_.empty()) {
        return std::nullopt;
    }
    // To the nanosecond: a delayed reply stands for network latency, which a test measures.
    return std::clamp<Clock::duration>(timers_.top().due - Clock::now(), Clock::duration::zero(),
                                       std::chrono::seconds(60));
}

void EventLoop::RunDueTimers() {
    // Read once, so timers that come due while these tasks run wait for the next round and cannot
    // keep the sockets from being served.
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.top().due <= now) {
        // Move the task out before popping: it may add timers of its own.
        std::function<void()> task = std::move(const_cast<Timer&>(timers_.top()).task);
        timers_.pop();
        task();
    }
}

void EventLoop::RunPosted() {
    std::vector<std::function<void(LoopContext&)>> tasks;
    {
        std::lock_guard lock(postedMutex_);
        // Taken out under the lock but run without it, so a task may itself call Post; what it
        // posts runs in the next round.
        tasks.swap(posted_);
    }
    for (auto& task : tasks) {
        task(*this);
    }
}

void EventLoop::Drop(const std::vector<std::uint64_t>& dead) {
    std::vector<const Endpoint*> gone;
    for (const std::uint64_t id : dead) {
        const auto found = endpoints_.find(id);
        if (found == endpoints_.end()) {
            continue;
        }
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second.endpoint->Fd(), nullptr);
        // Kept only to compare with timer owners; the object is gone after the erase below, so
        // this pointer must not be followed.
        gone.push_back(found->second.endpoint.get());
        endpoints_.erase(found); // closes its socket
    }
    // Forget the timers of dropped endpoints: they would act on a closed socket.
    std::vector<Timer> keep;
    // A priority queue cannot remove from its middle, so it is emptied and refilled. Due times and
    // sequence numbers are kept, and with them the order.
    while (!timers_.empty()) {
        Timer& top = const_cast<Timer&>(timers_.top());
        if (std::find(gone.begin(), gone.end(), top.owner) == gone.end()) {
            keep.push_back(std::move(top));
        }
        timers_.pop();
    }
    for (Timer& timer : keep) {
        timers_.push(std::move(timer));
    }
}

void EventLoop::Run() {
    std::vector<epoll_event> events(256);
    while (!stop_.load()) {
        const std::optional<Clock::duration> wait = PollTimeout();
        timespec timeout{};
        if (wait) {
            // Split for timespec: 1.5 seconds becomes tv_sec 1 and tv_nsec 500,000,000.
            const auto seconds = std::chrono::floor<std::chrono::seconds>(*wait);
            timeout.tv_sec = static_cast<time_t>(seconds.count());
            timeout.tv_nsec = static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(*wait - seconds).count());
        }
        int ready = ::epoll_pwait2(epoll_, events.data(), static_cast<int>(events.size()),
                                   wait ? &timeout : nullptr, nullptr);
        if (ready < 0 && errno == ENOSYS) {
            // Kernels before 5.11: whole milliseconds, rounded up.
            ready = ::epoll_wait(
                epoll_, events.data(), static_cast<int>(events.size()),
                wait ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count())
                     : -1);
        }
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            std::fprintf(stderr, "tarnwick-lab: epoll_wait failed: %s\n", std::strerror(errno));
            return;
        }
        if (stop_.load()) {
            break;
        }

        std::vector<std::uint64_t> dead;
        for (int i = 0; i < ready; ++i) {
            // Copies: epoll_event is packed, so its fields cannot be bound to references.
            const std::uint64_t id = events[static_cast<std::size_t>(i)].data.u64;
            const std::uint32_t happened = events[static_cast<std::size_t>(i)].events;
            if (id == kWakeId) {
                // Drain before running: a task posted in between is either taken by RunPosted or
                // leaves its byte for the next round. The other way round could swallow the byte
                // of a task not yet taken.
                DrainWakePipe();
                RunPosted();
                continue;
            }
            const auto found = endpoints_.find(id);
            if (found == endpoints_.end()) {
                continue;
            }
            // Refers to the endpoint itself, not its map entry: OnReady may adopt others, and the
            // rehash that can follow would invalidate found.
            Endpoint& endpoint = *found->second.endpoint;
            bool keep = true;
            try {
                keep = endpoint.OnReady(static_cast<short>(happened & 0xFFFF), *this);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tarnwick-lab: endpoint failed: %s\n", e.what());
            }
            // What it waits for may have changed (a connection with a reply to write).
            if (!keep || !Watch(id, endpoint, true)) {
                dead.push_back(id);
            }
        }
        if (!dead.empty()) {
            // Before the timers run, so that a task owned by an endpoint dropped in this round
            // does not fire.
            Drop(dead);
        }
        RunDueTimers();
    }
}

} // namespace tarnwick::lab
