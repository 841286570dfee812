#pragma once

#include <vector>

namespace tarnwick {

class GameDefinition;
class GameServer;
class InfoMap;
struct ShowFlags;

// Whether every slot of the server is taken by a human player: its players less its bots equal
// its maximum players value (the game's key). A server that never said its maximum (one that
// never answered) or says 0 is never full.
bool IsFullServer(const GameServer& server, const GameDefinition& game);

// Whether the server passes every rule of the filter: the tree conditions (each key's value
// equal, case ignored; a condition "" asks for a missing or empty value), the show options
// (passworded, PunkBuster or not, empty, full, TV, only bots), the game's favourites filter
// (membership of that group) and its protocol filter (the "protocol" value equal, case ignored).
// The keys of the passworded, PunkBuster and full tests are the game's.
bool PassesFilter(const GameServer& server, const GameDefinition& game, const ShowFlags& show,
                  const InfoMap& conditions);

// The game's servers that pass, in list order.
std::vector<GameServer*> FilterServers(const GameDefinition& game, const ShowFlags& show,
                                       const InfoMap& conditions);

} // namespace tarnwick
