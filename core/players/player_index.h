#pragma once

#include "core/base/game_id.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameServer;

// One player of a stored server.
struct PlayerHit {
    GameId game = GAME_QUAKE3;
    const GameServer* server = nullptr;
    std::size_t player = 0; // index into server->players
};

// Every player name of some servers, folded once, so that a search while someone types reads
// one block of text instead of every record. Holds pointers to the records: rebuild it when they
// change, and search it only while nothing writes them.
class PlayerIndex {
public:
    void Clear();
    // Adds every player of the server, in order.
    void AddServer(GameId game, const GameServer& server);
    std::size_t Size() const { return hits_.size(); }

    // The players whose names contain the typed text (colour codes stripped, case ignored: see
    // FoldTypedName), in the order they were added. A text that folds to nothing matches none.
    std::vector<PlayerHit> Find(std::string_view typed) const;

private:
    // The folded names, each followed by a 0 byte (a 0 within a name reads as 1), and where
    // each begins.
    std::string names_;
    std::vector<std::size_t> starts_;
    std::vector<PlayerHit> hits_;
};

} // namespace tarnwick
