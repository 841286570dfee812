#include "game_server_service.h"

#include "encode.h"

namespace tarnwick::lab {

GameServerService::GameServerService(SimServer server)
    : server_(std::move(server)), normalReply_(EncodeReply(server_)) {}

void GameServerService::Answer(std::string_view request, const ServiceState& state,
                               std::vector<Outgoing>& out) {
    if (!IsRequestFor(server_.game, request)) {
        return;
    }
    switch (state.behaviour) {
    case Behaviour::Normal:
        out.push_back({EchoChallenge(server_, normalReply_, request), {}});
        return;
    case Behaviour::Slow:
        out.push_back(
            {EchoChallenge(server_, normalReply_, request),
             std::chrono::milliseconds(state.delayMs > 0 ? state.delayMs : kDefaultSlowDelayMs)});
        return;
    default:
        if (auto reply = ReplyFor(server_, state.behaviour, request)) {
            out.push_back({std::move(*reply), {}});
        }
        return;
    }
}

} // namespace tarnwick::lab
