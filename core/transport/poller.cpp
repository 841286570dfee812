/*
 * Wraps an epoll instance as a wait with a deadline. The Watch overloads register a descriptor
 * under the caller's token, and Wait copies what epoll reports into a buffer that the poller
 * reuses, so a returned span is overwritten by the next Wait. Opening also tightens the calling
 * thread's timer slack, which the destructor restores.
 */
#include "core/transport/poller.h"

#include "core/transport/name_resolver.h"
#include "core/transport/pending_echo.h"
#include "core/transport/query_socket.h"
#include "core/transport/shared_query_socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The most events one wait hands over; the rest wait for the next.
constexpr std::size_t kEventsPerWait = 256;

// Wait passes epoll's bits on as poll bits without translating them, which holds only while these
// values agree.
static_assert(EPOLLIN == POLLIN && EPOLLERR == POLLERR && EPOLLHUP == POLLHUP);

} // namespace

std::unique_ptr<Poller> Poller::Open(std::error_code& error) {
    const int fd = ::epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    error.clear();
    // Read before it is changed, and only once epoll exists, so a failed Open leaves the thread's
    // slack alone.
    const long old = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    return std::unique_ptr<Poller>(new Poller(fd, old));
}

Poller::Poller(int fd, long oldTimerSlack) : fd_(fd), oldTimerSlack_(oldTimerSlack) {
    events_.reserve(kEventsPerWait);
}

Poller::~Poller() {
    ::close(fd_);
    // A failed read of the old slack gave -1, which must not be written back.
    if (oldTimerSlack_ > 0) {
        ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(oldTimerSlack_), 0, 0, 0);
    }
}

bool Poller::WatchDescriptor(int fd, std::uint64_t token) {
    epoll_event event{};
    // Level-triggered: a socket that still has unread data is reported again by the next Wait.
    // Errors and hang-ups are reported without being asked for.
    event.events = EPOLLIN;
    event.data.u64 = token;
    return ::epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool Poller::Watch(const QuerySocket& socket, std::uint64_t token) {
    return WatchDescriptor(socket.Fd(), token);
}

bool Poller::Watch(const SharedQuerySocket& socket, std::uint64_t token) {
    return WatchDescriptor(socket.Fd(), token);
}

bool Poller::Watch(const PendingEcho& echo, std::uint64_t token) {
    return WatchDescriptor(echo.Fd(), token);
}

bool Poller::Watch(const NameResolver& resolver, std::uint64_t token) {
    return WatchDescriptor(resolver.WakeFd(), token);
}

std::span<const Poller::Event> Poller::Wait(SteadyClock::time_point until) {
    std::array<epoll_event, kEventsPerWait> ready{};
    // A deadline already past becomes a zero wait, which still collects what is ready.
    const auto left = std::max(until - SteadyClock::now(), SteadyClock::duration{});
    // The timespec needs whole seconds and the rest apart: 1.25 s left becomes 1 s and 250,000,000
    // ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    int count =
        ::epoll_pwait2(fd_, ready.data(), static_cast<int>(ready.size()), &timeout, nullptr);
    if (count < 0 && errno == ENOSYS) {
        // Kernels before 5.11: whole milliseconds, rounded up so the wait is never too short.
        count = ::epoll_wait(
            fd_, ready.data(), static_cast<int>(ready.size()),
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    events_.clear();
    // A wait that failed, for instance interrupted by a signal, has a count of -1 and yields no
    // events.
    for (int i = 0; i < count; ++i) {
        const epoll_event& event = ready[static_cast<std::size_t>(i)];
        events_.push_back(
            {event.data.u64, static_cast<short>(event.events & (EPOLLIN | EPOLLERR | EPOLLHUP))});
    }
    return events_;
}

} // namespace tarnwick
