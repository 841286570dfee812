#include "event_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tarnwick::lab {
namespace {

void MakeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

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
}

EventLoop::~EventLoop() {
    endpoints_.clear();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void EventLoop::Add(std::unique_ptr<Endpoint> endpoint) {
    endpoints_.push_back(std::move(endpoint));
    fdsDirty_ = true;
}

void EventLoop::Adopt(std::unique_ptr<Endpoint> endpoint) {
    Add(std::move(endpoint));
}

void EventLoop::After(const Endpoint* owner, Clock::duration delay, std::function<void()> task) {
    timers_.push(Timer{Clock::now() + delay, timerSequence_++, owner, std::move(task)});
}

void EventLoop::Post(std::function<void(LoopContext&)> task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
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
        tasks.swap(posted_);
    }
    for (auto& task : tasks) {
        task(*this);
    }
}

void EventLoop::Drop(std::vector<std::size_t> dead) {
    std::vector<const Endpoint*> gone;
    for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
        gone.push_back(endpoints_[*it].get());
        endpoints_.erase(endpoints_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // Forget the timers of dropped endpoints: they would act on a closed socket.
    std::vector<Timer> keep;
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
    fdsDirty_ = true;
}

void EventLoop::Run() {
    while (!stop_.load()) {
        if (fdsDirty_) {
            fds_.assign(endpoints_.size() + 1, pollfd{});
            fds_[0].fd = wakeRead_;
            for (std::size_t i = 0; i < endpoints_.size(); ++i) {
                fds_[i + 1].fd = endpoints_[i]->Fd();
            }
            fdsDirty_ = false;
        }
        fds_[0].events = POLLIN;
        fds_[0].revents = 0;
        for (std::size_t i = 0; i < endpoints_.size(); ++i) {
            fds_[i + 1].events = endpoints_[i]->Events();
            fds_[i + 1].revents = 0;
        }

        const std::optional<Clock::duration> wait = PollTimeout();
        timespec timeout{};
        if (wait) {
            const auto seconds = std::chrono::floor<std::chrono::seconds>(*wait);
            timeout.tv_sec = static_cast<time_t>(seconds.count());
            timeout.tv_nsec = static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(*wait - seconds).count());
        }
        const int ready = ::ppoll(fds_.data(), static_cast<nfds_t>(fds_.size()),
                                  wait ? &timeout : nullptr, nullptr);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            std::fprintf(stderr, "tarnwick-lab: poll failed: %s\n", std::strerror(errno));
            return;
        }
        if (stop_.load()) {
            break;
        }
        if (fds_[0].revents != 0) {
            DrainWakePipe();
            RunPosted();
        }

        std::vector<std::size_t> dead;
        // Endpoints adopted during this round sit past the polled range; they start next round.
        const std::size_t polled = fds_.size() - 1;
        for (std::size_t i = 0; i < polled && ready > 0; ++i) {
            const short revents = fds_[i + 1].revents;
            if (revents == 0) {
                continue;
            }
            bool keep = true;
            try {
                keep = endpoints_[i]->OnReady(revents, *this);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tarnwick-lab: endpoint failed: %s\n", e.what());
            }
            if (!keep) {
                dead.push_back(i);
            }
        }
        if (!dead.empty()) {
            Drop(std::move(dead));
        }
        RunDueTimers();
    }
}

} // namespace tarnwick::lab
