#pragma once

#include "core/base/game_id.h"
#include "core/servers/strip_colours.h"

#include <optional>

namespace tarnwick {

// The two remote consoles of the supported games.
enum class RconFamily {
    Quake3, // Quake 3, Enemy Territory, Warsow: "rcon PASSWORD COMMAND", "print" replies
    Doom3,  // Doom 3, Prey, Quake 4, ETQW: the out-of-band "rcon" packet, "print" replies
};

// The remote console a game's servers speak, or nothing when they have none.
std::optional<RconFamily> RconFamilyOf(GameId game);

// How the family's servers colour their text.
ColourRule RconColourRule(RconFamily family);

} // namespace tarnwick
