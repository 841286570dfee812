/*
 * Measures round trips from a stamp taken at the send and the kernel's stamp of the arrival.
 * EnableArrivalStamps has to come before the datagrams to be timed; ArrivalStampOf then finds the
 * stamp in a received message, and RoundTrip and ArrivedBefore compare it with the SendStamp.
 * Real-time readings are only ever set against real-time ones.
 */
#include "core/transport/arrival_stamp.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

SendStamp SendStamp::Now() {
    SendStamp stamp;
    // Steady first: the stamped round trip then never exceeds the steady one by the gap.
    stamp.steady = SteadyClock::now();
    ::clock_gettime(CLOCK_REALTIME, &stamp.real);
    return stamp;
}

bool EnableArrivalStamps(int fd) {
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

std::optional<timespec> ArrivalStampOf(const msghdr& message) {
    // Control data that was cut short may have lost the stamp, so none is looked for.
    if ((message.msg_flags & MSG_CTRUNC) != 0) {
        return std::nullopt;
    }
    for (const cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
         part = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(part))) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS &&
            part->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec stamp{};
            // Copied out because CMSG_DATA is not guaranteed to be aligned for a timespec.
            std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
            return stamp;
        }
    }
    return std::nullopt;
}

SteadyClock::duration RoundTrip(const SendStamp& sent, std::optional<timespec> arrival,
                                SteadyClock::time_point readAt) {
    const SteadyClock::duration elapsed = std::max(readAt - sent.steady, SteadyClock::duration{});
    if (!arrival) {
        return elapsed;
    }
    // The nanosecond part may be negative: sent at 10 s 900000000 ns and arrived at 11 s 100000000
    // ns gives 1 s - 800 ms = 200 ms.
    const auto stamped = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::seconds(arrival->tv_sec - sent.real.tv_sec) +
        std::chrono::nanoseconds(arrival->tv_nsec - sent.real.tv_nsec));
    // A stamp before the send or after the read means the real-time clock was set meanwhile.
    if (stamped < SteadyClock::duration{} || stamped > elapsed) {
        return elapsed;
    }
    return stamped;
}

bool ArrivedBefore(std::optional<timespec> arrival, const SendStamp& sent) {
    if (!arrival) {
        return false;
    }
    return arrival->tv_sec != sent.real.tv_sec ? arrival->tv_sec < sent.real.tv_sec
                                               : arrival->tv_nsec < sent.real.tv_nsec;
}

std::int64_t NearestMilliseconds(SteadyClock::duration duration) {
    // Ties go to the even number: 2.5 ms gives 2 and 3.5 ms gives 4.
    return std::chrono::round<std::chrono::milliseconds>(duration).count();
}

} // namespace tarnwick
