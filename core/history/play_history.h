#pragma once

#include "core/base/game_id.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class GameServer;

// One game started joined to a server, with what the server said of itself at that moment, so
// that it can be shown again when the server has left the list or stopped answering.
struct PlayRecord {
    GameId game = GAME_QUAKE3; // the game that was started (Prey's servers report Doom 3)
    std::string host;
    int port = 0;
    std::string name; // 8-bit server texts, as received (colour codes included)
    std::string map;
    std::int64_t time = 0; // seconds since the Unix epoch

    // "host:port", the server's identity within its game.
    std::string AddressKey() const;
};

// The record of starting game joined to server at time (seconds since the Unix epoch), with
// the server's name and map as it last said them.
PlayRecord MakePlayRecord(GameId game, const GameServer& server, std::int64_t time);
// Now, in seconds since the Unix epoch.
std::int64_t PlayTimeNow();

// The servers played on, newest first, one record per game and address: playing a server
// again moves it to the front with its new time and texts. Holds at most kMaxEntries records;
// the oldest go.
class PlayHistory {
public:
    static constexpr std::size_t kMaxEntries = 200;

    const std::vector<PlayRecord>& Records() const { return records_; }
    bool Empty() const { return records_.empty(); }

    // Adds the record at the front, replacing an older record of the same game and address.
    void Add(PlayRecord record);
    // Appends a record read from a file (kept in the order given); one already held for its
    // game and address, or one beyond the bound, is dropped. Used to rebuild a history.
    void Append(PlayRecord record);
    // The records of one game, newest first.
    std::vector<PlayRecord> OfGame(GameId game) const;

private:
    std::vector<PlayRecord> records_;
};

} // namespace tarnwick
