/*
 * Turns a --game value into a GameId, accepting only games that CanQuery allows.
 */
#include "app/cli/game_option.h"

#include "app/cli/display_text.h"
#include "app/cli/usage_error.h"
#include "core/servers/create_server.h"

namespace tarnwick::cli {

std::string GameNameList() {
    std::string names;
    for (const GameInfo& game : kGames) {
        if (CanQuery(game.id)) {
            names += (names.empty() ? "" : ", ") + std::string(game.shortName);
        }
    }
    return names;
}

GameId ParseGameOption(std::string_view name) {
    const std::optional<GameId> game = GameIdFromShortName(name);
    // A known game that cannot be queried is refused like an unknown one, which keeps this check
    // in step with the names GameNameList offers.
    if (!game || !CanQuery(*game)) {
        throw UsageError("unknown game \"" + ToTerminalText(name) + "\": use one of " +
                         GameNameList());
    }
    return *game;
}

} // namespace tarnwick::cli
