#pragma once

#include "core/base/game_id.h"
#include "core/servers/game_server.h"

#include <memory>
#include <string>

namespace tarnwick {

// A new record of the class that speaks the game's protocol, or nothing for a game whose
// protocol this build does not speak yet.
std::unique_ptr<GameServer> CreateServer(GameId game, std::string host, std::uint16_t port,
                                         std::string nationality = {});
// Whether CreateServer makes records for the game.
bool CanQuery(GameId game);

} // namespace tarnwick
