/*
 * Turns the results of server queries into history points and keeps one history per game in
 * memory. Of and Add both go through Load, which reads a game's file on first use and afterwards
 * answers from games_. Add then writes the whole history back, unless nothing was added or the
 * file must not be replaced.
 */
#include "core/history/ping_recorder.h"

#include "core/history/ping_history_file.h"
#include "core/messages/message_sink.h"
#include "core/servers/game_server.h"

#include <chrono>

namespace tarnwick {

PingPoint PointOf(const GameServer& server, std::int64_t time) {
    PingPoint point;
    point.time = time;
    const bool answered = server.LastOutcome() == QueryOutcome::Answered;
    point.ping = answered ? server.ping : GameServer::kNoReply;
    point.lossPercent = answered ? server.pingSamples.LossPercent() : 100;
    // Bots are part of the player count: 12 players with 4 bots give 8 humans.
    point.humans = answered ? server.GetPlayerCount() - server.bots : 0;
    point.bots = answered ? server.bots : 0;
    point.map = answered ? server.GetMap() : std::string();
    return point;
}

std::int64_t PingTimeNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The cache goes by game alone, so a game must be given the same listFileName each time: another
// name would still get the history first loaded, while Add would save it under the new name. The
// reference stays valid as other games are loaded, since a std::map does not move its elements.
PingRecorder::Loaded& PingRecorder::Load(GameId game, std::string_view listFileName) {
    const auto found = games_.find(game);
    if (found != games_.end()) {
        return found->second;
    }
    PingHistoryLoad load = LoadPingHistory(PingHistoryPath(folder_, listFileName), &messages_);
    Loaded& loaded = games_[game];
    loaded.history = std::move(load.history);
    loaded.mayReplace = !load.guardReason.has_value();
    return loaded;
}

const PingHistory& PingRecorder::Of(GameId game, std::string_view listFileName) {
    return Load(game, listFileName).history;
}

void PingRecorder::Add(GameId game, std::string_view listFileName,
                       const std::vector<const GameServer*>& servers, std::int64_t now) {
    Loaded& loaded = Load(game, listFileName);
    bool added = false;
    for (const GameServer* server : servers) {
        const QueryOutcome outcome = server->LastOutcome();
        // No request went out: nothing was learnt of the server.
        if (outcome == QueryOutcome::NotQueried || outcome == QueryOutcome::CannotResolve ||
            outcome == QueryOutcome::ConnectFailed) {
            continue;
        }
        loaded.history.Add(server->GetAddressKey(), PointOf(*server, now));
        added = true;
    }
    // When the file may not be replaced, the new points still stay in memory and Of shows them for
    // as long as the recorder lives.
    if (!added || !loaded.mayReplace) {
        return;
    }
    loaded.history.ForgetOld(now);
    const std::filesystem::path path = PingHistoryPath(folder_, listFileName);
    std::string reason;
    // A failed save loses nothing held in memory: the next Add that records a point writes the
    // whole history again.
    if (!SavePingHistory(path, loaded.history, &reason)) {
        // A folder made for a file that could not be written goes again (only when empty).
        std::error_code ignored;
        std::filesystem::remove(path.parent_path(), ignored);
        messages_.ShowMessage("Tarnwick could not save the ping history " + path.string() + ": " +
                              reason + ".");
    }
}

} // namespace tarnwick
