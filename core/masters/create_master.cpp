/*
 * Maps a game id to a new master object that the caller owns. The endpoint is settled first, then
 * the switch picks the class and moves the endpoint's strings into it.
 */
#include "core/masters/create_master.h"

#include "core/masters/doom3_master.h"
#include "core/masters/et_master.h"
#include "core/masters/etqw_master.h"
#include "core/masters/prey_master.h"
#include "core/masters/quake3_master.h"
#include "core/masters/quake4_master.h"
#include "core/masters/warsow_master.h"

namespace tarnwick {

std::unique_ptr<MasterServer> CreateMaster(GameId game, const CountryLookup* countries,
                                           MessageSink* messages,
                                           const std::optional<MasterEndpoint>& endpoint) {
    // A given endpoint replaces the default as a whole, so a field left empty in it is not filled
    // from the default. This is a local copy, free to be moved from.
    MasterEndpoint at = endpoint.value_or(DefaultMasterEndpoint(game));
    switch (game) {
    case GAME_QUAKE3:
        return std::make_unique<Quake3Master>(std::move(at.host), at.port, countries);
    case GAME_ET:
        return std::make_unique<ETMaster>(std::move(at.host), at.port, countries);
    case GAME_WARSOW:
        return std::make_unique<WarsowMaster>(std::move(at.host), at.port, countries);
    case GAME_DOOM3:
        return std::make_unique<Doom3Master>(std::move(at.host), at.port, countries);
    case GAME_PREY:
        return std::make_unique<PreyMaster>(std::move(at.host), at.port, countries);
    case GAME_QUAKE4:
        return std::make_unique<Quake4Master>(std::move(at.host), at.port, countries);
    case GAME_ETQW:
        // The one case that takes a url and the message sink.
        return std::make_unique<ETQWMaster>(countries, messages, std::move(at.url));
    }
    // Reached for an id that has no case above, so callers must allow for null.
    return nullptr;
}

} // namespace tarnwick
