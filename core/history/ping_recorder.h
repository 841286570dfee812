#pragma once

#include "core/base/game_id.h"
#include "core/history/ping_history.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameServer;
class MessageSink;

// The point a query of the server adds to its history: its ping and players as the query left
// them; a server that did not answer adds a silent point (ping 9999, every sample lost).
PingPoint PointOf(const GameServer& server, std::int64_t time);

// Seconds since 1970 now.
std::int64_t PingTimeNow();

// Each game's ping history, read from its file the first time it is wanted and written back
// whole after every refresh that added points.
class PingRecorder {
public:
    PingRecorder(std::filesystem::path folder, MessageSink& messages)
        : folder_(std::move(folder)), messages_(messages) {}

    // The game's history (listFileName names its file).
    const PingHistory& Of(GameId game, std::string_view listFileName);
    // Adds a point for each server whose query sent a request, forgets servers not seen for
    // 30 days and saves the file; trouble goes to the sink.
    void Add(GameId game, std::string_view listFileName,
             const std::vector<const GameServer*>& servers, std::int64_t now);

private:
    struct Loaded {
        PingHistory history;
        bool mayReplace = true; // false when an unreadable file could not be kept aside
    };
    Loaded& Load(GameId game, std::string_view listFileName);

    std::filesystem::path folder_;
    MessageSink& messages_;
    std::map<GameId, Loaded> games_;
};

} // namespace tarnwick
