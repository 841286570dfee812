#include "lab/game_server_service.h"

#include "lab/encode.h"

namespace tarnwick::lab {

GameServerService::GameServerService(SimServer server)
    : server_(std::move(server)), normalReply_(EncodeReply(server_)) {}

void GameServerService::Answer(std::string_view request, const ServiceState& state,
                               std::vector<Outgoing>& out) {
    const std::optional<LabRequest> asked = ParseRequest(server_.game, request);
    if (!asked) {
        return;
    }
    // The browser's own request gets the reply made once; other tools' requests a fresh one.
    const auto fullReply = [&] {
        return EchoChallenge(server_,
                             IsUsualRequest(server_.game, *asked) ? normalReply_
                                                                  : EncodeReplyTo(server_, *asked),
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

} // namespace tarnwick::lab
