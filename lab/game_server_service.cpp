/*
 * Turns one incoming datagram into the replies a simulated game server sends, each with its own
 * delay. A request is tried as a remote console command first and as a status request second;
 * anything else gets no answer. Status replies are encoded ahead and kept, one for the server as
 * generated and one for the last human count asked for, and EchoChallenge then fits them to the
 * request.
 */
#include "lab/game_server_service.h"

#include "lab/encode.h"
#include "lab/rcon_console.h"

namespace tarnwick::lab {

// normalReply_ reads server_, not the moved-from parameter, which works because server_ is
// declared first and so is initialised first.
GameServerService::GameServerService(SimServer server)
    : server_(std::move(server)), normalReply_(EncodeReply(server_)) {}

namespace {

// Between the datagrams of a remote console's reply, as a server flushes its console buffer.
constexpr std::chrono::milliseconds kRconDatagramGap{20};

} // namespace

void GameServerService::Answer(std::string_view request, const ServiceState& state,
                               std::vector<Outgoing>& out) {
    if (const std::optional<LabRconRequest> rcon = ParseRconRequest(server_.game, request)) {
        AnswerRcon(*rcon, state, out);
        return;
    }
    const std::optional<LabRequest> asked = ParseRequest(server_.game, request);
    if (!asked) {
        return;
    }
    // This call also refreshes shownReply_, which usualReply refers to below.
    const SimServer& server = Shown(state.humans);
    const std::string& usualReply = state.humans < 0 ? normalReply_ : shownReply_;
    // The browser's own request gets the reply made once; other tools' requests a fresh one.
    const auto fullReply = [&] {
        return EchoChallenge(server,
                             IsUsualRequest(server.game, *asked) ? usualReply
                                                                 : EncodeReplyTo(server, *asked),
                             request);
    };
    switch (state.behaviour) {
    case Behaviour::Normal:
        out.push_back({fullReply(), {}});
        return;
    case Behaviour::Slow:
        out.push_back({fullReply(), std::chrono::milliseconds(
                                        state.delayMs > 0 ? state.delayMs : kDefaultSlowDelayMs)});
        return;
    default:
        if (auto reply = ReplyFor(server_, state.behaviour, request)) {
            out.push_back({std::move(*reply), {}});
        }
        return;
    }
}

const SimServer& GameServerService::Shown(int humans) {
    if (humans < 0) {
        return server_;
    }
    // shownHumans_ starts at -1 and negative counts have already returned, so the first real count
    // is encoded; repeating a count reuses that work.
    if (humans != shownHumans_) {
        shown_ = WithHumans(server_, humans);
        shownReply_ = EncodeReply(shown_);
        shownHumans_ = humans;
    }
    return shown_;
}

void GameServerService::AnswerRcon(const LabRconRequest& request, const ServiceState& state,
                                   std::vector<Outgoing>& out) const {
    if (state.behaviour == Behaviour::Silent) {
        return;
    }
    // A slow server is slow here too; every other behaviour concerns the status reply only.
    std::chrono::milliseconds delay{0};
    if (state.behaviour == Behaviour::Slow) {
        delay = std::chrono::milliseconds(state.delayMs > 0 ? state.delayMs : kDefaultSlowDelayMs);
    }
    // The gap adds up: with a delay of 500 ms, three datagrams leave at 500, 520 and 540 ms.
    for (std::string& reply : RconReplies(server_, request)) {
        out.push_back({std::move(reply), delay});
        delay += kRconDatagramGap;
    }
}

} // namespace tarnwick::lab
