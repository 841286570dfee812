/*
 * Searches many player names at once by joining their folded forms into one string and looking for
 * the typed text in it. A hit's offset leads back to its player through starts_, whose entries run
 * parallel to hits_, so the three members must change together.
 */
#include "core/players/player_index.h"

#include "core/players/folded_name.h"
#include "core/servers/game_server.h"

#include <algorithm>

namespace tarnwick {

void PlayerIndex::Clear() {
    names_.clear();
    starts_.clear();
    hits_.clear();
}

void PlayerIndex::AddServer(GameId game, const GameServer& server) {
    for (std::size_t i = 0; i < server.players.size(); ++i) {
        std::string folded = FoldName(server.players[i].Get("name", ""));
        // The 0 byte is kept for the end of a name. Find changes the needle the same way, so no
        // hit can span two names.
        std::replace(folded.begin(), folded.end(), '\0', '\1');
        starts_.push_back(names_.size());
        names_ += folded;
        names_ += '\0';
        hits_.push_back({game, &server, i});
    }
}

std::vector<PlayerHit> PlayerIndex::Find(std::string_view typed) const {
    std::string needle = FoldTypedName(typed);
    std::replace(needle.begin(), needle.end(), '\0', '\1');
    std::vector<PlayerHit> found;
    if (needle.empty()) {
        return found;
    }
    std::size_t at = names_.find(needle);
    while (at != std::string::npos) {
        // The name that holds the hit is the last one starting at or before it. With "ann" and
        // "bob" the starts are 0 and 4; a hit at 5 gives entry 1. The first start is 0, so the
        // subtraction cannot go below zero.
        const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
        const auto entry = static_cast<std::size_t>(next - starts_.begin()) - 1;
        found.push_back(hits_[entry]);
        // One hit per name: go on after its end.
        at = next == starts_.end() ? std::string::npos : names_.find(needle, *next);
    }
    return found;
}

} // namespace tarnwick
