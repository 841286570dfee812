/*
 * Sorts games by their server kind into the two remote console protocols, or none for other kinds,
 * and names the colour rule for each protocol's text.
 */
#include "core/rcon/rcon_family.h"

namespace tarnwick {

std::optional<RconFamily> RconFamilyOf(GameId game) {
    switch (GameInfoOf(game).serverKind) {
    case ServerKind::Quake3:
    case ServerKind::ET:
    case ServerKind::Warsow:
        return RconFamily::Quake3;
    case ServerKind::Doom3:
    case ServerKind::Quake4:
    case ServerKind::ETQW:
        return RconFamily::Doom3;
    }
    return std::nullopt;
}

ColourRule RconColourRule(RconFamily family) {
    return family == RconFamily::Quake3 ? ColourRule::Quake3 : ColourRule::Doom3;
}

} // namespace tarnwick
