#pragma once

#include "core/games/game_definition.h"
#include "core/masters/master_endpoints.h"
#include "core/settings/settings_store.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tarnwick {

class CountryLookup;
class MessageSink;

// The games in the order the browser lists them: Quake 4, Doom 3, Prey, Quake 3, Enemy
// Territory, ETQW, Warsow; Quake 3 and Enemy Territory only when quake3Supported, ETQW only
// when etqwSupported.
std::vector<GameId> GameCreationOrder(bool quake3Supported, bool etqwSupported);

// The game's master endpoint: "MasterHost" and "MasterPort" (1 to 65535) under the game's
// key, for ETQW "MasterURL"; each absent, empty, mistyped or out-of-range value gives the
// built-in default.
MasterEndpoint ReadMasterEndpoint(const SettingsStore& store, GameId id);
// Stores the game's master endpoint under the same values; a value equal to the built-in
// default is removed instead, so that a later change of the default reaches this user too.
void WriteMasterEndpoint(SettingsStore& store, GameId id, const MasterEndpoint& endpoint);

// The game's master at the endpoint, with what else is stored about it ("MasterIPv6").
std::unique_ptr<MasterServer> CreateStoredMaster(GameId id, const SettingsStore& store,
                                                 const CountryLookup* countries,
                                                 MessageSink* messages,
                                                 const MasterEndpoint& endpoint);

// One game with its master at the stored endpoint and its detected installation; no per-game
// settings are read yet (LoadGameSettings). countries and messages may be null and must
// outlive the game.
std::unique_ptr<GameDefinition> CreateGame(GameId id, const SettingsStore& store,
                                           const CountryLookup* countries, MessageSink* messages,
                                           std::string_view searchPath);

// Creates the games ("Quake3Supported" and "ETQWSupported" deciding which) with their masters
// at the stored endpoints and their detected installations; no per-game settings are read yet
// (LoadGameSettings). countries and messages may be null and must outlive the games.
std::vector<std::unique_ptr<GameDefinition>> CreateGames(const SettingsStore& store,
                                                         const CountryLookup* countries,
                                                         MessageSink* messages,
                                                         std::string_view searchPath);

} // namespace tarnwick
