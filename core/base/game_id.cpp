/*
 * Finds rows of kGames, by id as a direct index or by short name in a scan.
 */
#include "core/base/game_id.h"

#include "core/servers/info_map.h"

namespace tarnwick {

const GameInfo& GameInfoOf(GameId id) {
    // An id outside 0 to 6, negative ones included, makes at() throw std::out_of_range.
    return kGames.at(static_cast<std::size_t>(id));
}

std::optional<GameId> GameIdFromShortName(std::string_view name) {
    for (const GameInfo& game : kGames) {
        if (EqualsIgnoreCase(game.shortName, name)) {
            return game.id;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
