#pragma once

#include "core/base/game_id.h"
#include "core/masters/master_endpoints.h"
#include "core/masters/master_server.h"

#include <memory>
#include <optional>

namespace tarnwick {

class CountryLookup;
class MessageSink;

// The game's master class, reached at the endpoint given or else at the game's default
// (DefaultMasterEndpoint). For ETQW only the endpoint's url counts, for the others its host and
// port. countries and messages may be null and must outlive the master.
std::unique_ptr<MasterServer> CreateMaster(GameId game, const CountryLookup* countries,
                                           MessageSink* messages,
                                           const std::optional<MasterEndpoint>& endpoint = {});

} // namespace tarnwick
