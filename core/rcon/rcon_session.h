#pragma once

#include "core/rcon/rcon_reply.h"
#include "core/rcon/rcon_request.h"
#include "core/transport/datagram_socket.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A remote console conversation with one server. It sends a command, gathers the server's
// print datagrams in arrival order until they have been quiet for a while, and judges them.
// It keeps the server's rules for remote consoles: one command in flight at a time and no more
// than one a second (servers ban floods), and it reads only what comes from the server's own
// address and port. Both the window and the terminal drive it: the window by watching Fd() and
// Deadline(), the terminal by WaitForReply(). Times are passed in, so the rules can be tested.
class RconSession {
public:
    using Clock = std::chrono::steady_clock;

    struct Timing {
        // A reply is complete once no print came for this long.
        Clock::duration quiet = std::chrono::milliseconds(300);
        // From one command's send to the next.
        Clock::duration spacing = std::chrono::seconds(1);
        // A command without any print after this long had no answer.
        Clock::duration answerWait = std::chrono::seconds(5);
        // A reply ends this long after its command, however much keeps coming.
        Clock::duration longest = std::chrono::seconds(15);
    };

    // The most text kept of one reply; what comes beyond it is dropped.
    static constexpr std::size_t kMaxReplyBytes = 256 * 1024;

    // Opens the session's socket; IsOpen() says whether that worked.
    RconSession(RconFamily family, const SocketAddress& server, Timing timing);
    RconSession(RconFamily family, const SocketAddress& server)
        : RconSession(family, server, Timing{}) {}

    bool IsOpen() const { return socket_.IsOpen(); }
    int Fd() const { return socket_.Fd(); }
    std::uint16_t LocalPort() const { return socket_.LocalPort(); }
    RconFamily Family() const { return family_; }
    const SocketAddress& Server() const { return server_; }

    struct SendResult {
        enum class Status {
            Sent,
            Busy,       // a command is in flight
            TooSoon,    // less than the spacing since the last command
            BadRequest, // see requestError; nothing was sent
            Failed,     // no socket, or the system refused the datagram
        };
        Status status = Status::Failed;
        RconRequestError requestError = RconRequestError::None;
    };
    // Sends the command to the server, unless the rules or the texts forbid it.
    SendResult Send(std::string_view password, std::string_view command, Clock::time_point now);

    bool InFlight() const { return inFlight_; }
    // The earliest moment the next command may go.
    Clock::time_point NextSendAt() const;

    // Takes every datagram waiting on the socket. Prints from the server belong to the command
    // in flight; anything else (another sender, another port, not a print, nothing in flight)
    // is dropped and counted.
    void ReadAvailable(Clock::time_point now);
    // While a command is in flight: when its reply will be complete unless more comes.
    std::optional<Clock::time_point> Deadline() const;
    // The reply once it is complete; the session is then free for the next command.
    std::optional<RconReply> Finish(Clock::time_point now);
    // Waits for the socket and the clock until the command in flight has its reply.
    RconReply WaitForReply();

    int IgnoredDatagrams() const { return ignored_; }

private:
    RconFamily family_;
    SocketAddress server_;
    Timing timing_;
    DatagramSocket socket_;
    std::vector<char> buffer_;

    bool inFlight_ = false;
    std::optional<Clock::time_point> lastSent_;
    std::optional<Clock::time_point> lastPrint_;
    std::string text_;
    bool refused_ = false;
    bool cut_ = false;
    int ignored_ = 0;
};

} // namespace tarnwick
