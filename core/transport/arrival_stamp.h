#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <sys/socket.h>

namespace tarnwick {

// Round trips measured by the kernel's own clock, so that a busy or descheduled caller does
// not add the time it took to get round to reading a reply.
//
// The kernel stamps each arriving datagram on the real-time clock; a send is stamped on both
// that clock and the steady one, just before it goes out. The steady reading bounds the
// result, so a step of the real-time clock in between falls back to the steady time.

using SteadyClock = std::chrono::steady_clock;

struct SendStamp {
    SteadyClock::time_point steady;
    timespec real{};

    static SendStamp Now();
};

// Asks the kernel to stamp every datagram that arrives on the socket (SO_TIMESTAMPNS).
bool EnableArrivalStamps(int fd);

// Room for the control data that carries a stamp; pass it as msg_control to recvmsg.
struct StampBuffer {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(timespec))]{};
};

// The arrival stamp among a received message's control data, if the kernel put one there.
std::optional<timespec> ArrivalStampOf(const msghdr& message);

// From the send to the arrival stamp; without a usable stamp, from the send to readAt (when
// the caller read the datagram). Never negative, never more than the steady time elapsed.
SteadyClock::duration RoundTrip(const SendStamp& sent, std::optional<timespec> arrival,
                                SteadyClock::time_point readAt);

// Whether a datagram's arrival stamp shows it came in before the send went out (false without
// a stamp): a reply to an earlier request of the same query.
bool ArrivedBefore(std::optional<timespec> arrival, const SendStamp& sent);

// A duration in whole milliseconds, rounded to the nearest.
std::int64_t NearestMilliseconds(SteadyClock::duration duration);

} // namespace tarnwick
