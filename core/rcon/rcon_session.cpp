/*
 * Runs one command at a time over a UDP socket and collects the prints that answer it. Send starts
 * a command and resets what is known of the last reply, ReadAvailable adds prints as they come,
 * and Finish hands over the judged reply once Deadline has passed. Finish does not read the
 * socket, so the caller has to call ReadAvailable while it waits; WaitForReply does both in a
 * loop. The inFlight_ flag ties these together: without it prints are dropped and there is no
 * deadline.
 */
#include "core/rcon/rcon_session.h"

#include <algorithm>
#include <poll.h>

namespace tarnwick {

namespace {

// Room for the largest UDP datagram.
constexpr std::size_t kBufferBytes = 65536;
// Datagrams taken in one go, so that a flood cannot keep the caller in here.
constexpr int kDatagramsPerRead = 256;

} // namespace

RconSession::RconSession(RconFamily family, const SocketAddress& server, Timing timing)
    : family_(family), server_(server), timing_(timing), buffer_(kBufferBytes) {
    // A failure is not reported here; it shows in IsOpen(), and Send then returns Failed.
    socket_.Open(server.Family());
}

RconSession::Clock::time_point RconSession::NextSendAt() const {
    // Before the first command this is the earliest time there is, so that command is not held
    // back.
    return lastSent_ ? *lastSent_ + timing_.spacing : Clock::time_point::min();
}

RconSession::SendResult RconSession::Send(std::string_view password, std::string_view command,
                                          Clock::time_point now) {
    using Status = SendResult::Status;
    if (inFlight_) {
        return {Status::Busy};
    }
    if (now < NextSendAt()) {
        return {Status::TooSoon};
    }
    const RconRequest request = BuildRconRequest(family_, password, command);
    if (request.error != RconRequestError::None) {
        return {Status::BadRequest, request.error};
    }
    if (!socket_.IsOpen()) {
        return {Status::Failed};
    }
    // Whatever came after the last reply was complete is not part of this one.
    ReadAvailable(now);
    if (!socket_.SendTo(server_, request.bytes)) {
        return {Status::Failed};
    }
    // Set only after the datagram went out: a failed send neither blocks the next try nor starts
    // the spacing.
    inFlight_ = true;
    lastSent_ = now;
    lastPrint_.reset();
    text_.clear();
    refused_ = false;
    cut_ = false;
    return {Status::Sent};
}

void RconSession::ReadAvailable(Clock::time_point now) {
    if (!socket_.IsOpen()) {
        return;
    }
    for (int n = 0; n < kDatagramsPerRead; ++n) {
        const DatagramSocket::Received received = socket_.ReceiveFrom(buffer_);
        if (received.kind == DatagramSocket::Received::Kind::Nothing) {
            return;
        }
        if (received.kind == DatagramSocket::Received::Kind::Error) {
            // An error uses up one of the turns but does not end the read, as more datagrams may
            // be waiting behind it.
            continue;
        }
        const std::string_view datagram(buffer_.data(), received.length);
        const std::optional<RconPrint> print =
            inFlight_ && SameEndpoint(received.from, server_) && !received.truncated
                ? ParseRconPrint(family_, datagram)
                : std::nullopt;
        if (!print) {
            ++ignored_;
            continue;
        }
        // Every print restarts the quiet time, even one without text or one past the size limit.
        lastPrint_ = now;
        refused_ = refused_ || print->refusal;
        // Cannot go below zero, since no more than room is ever appended. With 262140 bytes held,
        // a print of 10 adds 4 and marks the reply as cut.
        const std::size_t room = kMaxReplyBytes - text_.size();
        text_.append(print->text.substr(0, room));
        cut_ = cut_ || print->text.size() > room;
    }
}

std::optional<RconSession::Clock::time_point> RconSession::Deadline() const {
    if (!inFlight_) {
        return std::nullopt;
    }
    // Send sets lastSent_ together with inFlight_, so it has a value here.
    const Clock::time_point last = *lastSent_ + timing_.longest;
    if (!lastPrint_) {
        return std::min(*lastSent_ + timing_.answerWait, last);
    }
    // With the default timing, a print 0.2 s after the send gives a deadline of 0.5 s; one at 14.9
    // s would give 15.2 s, but the longest time holds it at 15 s.
    return std::min(*lastPrint_ + timing_.quiet, last);
}

std::optional<RconReply> RconSession::Finish(Clock::time_point now) {
    const std::optional<Clock::time_point> deadline = Deadline();
    if (!deadline || now < *deadline) {
        return std::nullopt;
    }
    inFlight_ = false;
    RconReply reply;
    // Judged before the text is moved out in the next step.
    reply.kind = lastPrint_ ? JudgeRconReply(family_, text_, refused_) : RconReply::Kind::NoAnswer;
    reply.text = std::move(text_);
    reply.cut = cut_;
    // A moved-from string has unspecified contents, so it is emptied explicitly.
    text_.clear();
    return reply;
}

RconReply RconSession::WaitForReply() {
    while (true) {
        Clock::time_point now = Clock::now();
        if (std::optional<RconReply> reply = Finish(now)) {
            return *reply;
        }
        const std::optional<Clock::time_point> deadline = Deadline();
        if (!deadline) {
            return {}; // nothing in flight: nothing can come
        }
        // Rounded up, so that 0.4 ms left waits 1 ms; rounding down would give poll a zero timeout
        // and spin until the deadline.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
        pollfd watched{Fd(), POLLIN, 0};
        // A timeout or a failed poll just goes round again, and Finish checks the clock.
        if (::poll(&watched, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) > 0) {
            ReadAvailable(Clock::now());
        }
    }
}

} // namespace tarnwick
