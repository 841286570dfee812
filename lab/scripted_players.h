#pragma once

#include "lab/sim_server.h"
#include "lab/sim_text.h"

#include <span>

namespace tarnwick::lab {

// A player a test chooses: the name as sent and as shown, and whether it is a bot.
struct ScriptedPlayer {
    SimText name;
    bool bot = false;
    int score = 0;
    int ping = 50; // a human's; a Quake 3 family bot always sends 0
};

// Replaces the server's players with these, in order, as its game sends them: a Quake 3
// family bot pings 0, an ETQW bot carries the record's bot flag, and Doom 3, Prey and Quake 4,
// which have no bots, send every player as a human. Doom 3 family records get client numbers
// 0, 1, ... Never more players than the server's slots: the rest are dropped.
void SetScriptedPlayers(SimServer& server, std::span<const ScriptedPlayer> players);

} // namespace tarnwick::lab
