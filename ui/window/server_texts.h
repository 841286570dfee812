#pragma once

#include <QString>

namespace tarnwick {
class GameServer;
}

namespace tarnwick::ui {

// What Copy IP puts on the clipboard: "host:port".
QString ServerAddressText(const GameServer& server);
// What Copy Details puts on the clipboard: "IP: %s:%d | Ping: %d | Name: %s | Mod: %s |
// GameType: %s | Map: %s | %s: %s" with the address, ping, name, mod, game type and map, then
// "Viewers" for a TV server ("si_tv" non-zero) or else "Players", and the "players" value.
// Each server text is shown as it is, whatever it holds.
QString ServerDetailsText(const GameServer& server);

} // namespace tarnwick::ui
