/*
 * Builds the game objects from the settings store. The two support flags decide which ids are
 * created, and for each id the endpoint is read over the built-in default, a master is made for
 * it, and the master is handed to a new game that owns it. Reading and writing an endpoint use the
 * same keys and the same defaults, so the two must be changed together.
 */
#include "core/games/create_games.h"

#include "core/masters/create_master.h"
#include "core/masters/quake3_master.h"
#include "core/settings/settings_layout.h"

namespace tarnwick {

// With both flags set the result is Quake 4, Doom 3, Prey, Quake 3, Enemy Territory, ETQW, Warsow;
// with neither it is the first three and Warsow. This is not the row order of the traits table, so
// a position here must not be used as a GameId.
std::vector<GameId> GameCreationOrder(bool quake3Supported, bool etqwSupported) {
    std::vector<GameId> order{GAME_QUAKE4, GAME_DOOM3, GAME_PREY};
    if (quake3Supported) {
        order.insert(order.end(), {GAME_QUAKE3, GAME_ET});
    }
    if (etqwSupported) {
        order.push_back(GAME_ETQW);
    }
    order.push_back(GAME_WARSOW);
    return order;
}

MasterEndpoint ReadMasterEndpoint(const SettingsStore& store, GameId id) {
    // Starting from the default means each part that is not stored simply stays as it is, for
    // example a stored host with the default port.
    MasterEndpoint endpoint = DefaultMasterEndpoint(id);
    const std::string key = GameSettingsKey(GameInfoOf(id).displayName);
    if (id == GAME_ETQW) {
        std::string url = store.ReadString(key, kMasterURLValue, "");
        if (!url.empty()) {
            endpoint.url = std::move(url);
        }
        return endpoint;
    }
    std::string host = store.ReadString(key, kMasterHostValue, "");
    if (!host.empty()) {
        endpoint.host = std::move(host);
    }
    // The lower and upper bounds make the narrowing cast lossless, and the default port is the
    // fallback.
    endpoint.port = static_cast<std::uint16_t>(
        ReadIntInRange(store, key, kMasterPortValue, endpoint.port, 1, 65535));
    return endpoint;
}

void WriteMasterEndpoint(SettingsStore& store, GameId id, const MasterEndpoint& endpoint) {
    const MasterEndpoint builtIn = DefaultMasterEndpoint(id);
    const std::string key = GameSettingsKey(GameInfoOf(id).displayName);
    // For ETQW only the URL is stored; the host and port of the endpoint passed in are ignored,
    // just as reading leaves them at their defaults.
    if (id == GAME_ETQW) {
        if (endpoint.url == builtIn.url) {
            store.RemoveValue(key, kMasterURLValue);
        } else {
            store.WriteString(key, kMasterURLValue, endpoint.url);
        }
        return;
    }
    // Host and port are compared separately, so a changed host with the default port stores the
    // host and removes the port value.
    if (endpoint.host == builtIn.host) {
        store.RemoveValue(key, kMasterHostValue);
    } else {
        store.WriteString(key, kMasterHostValue, endpoint.host);
    }
    if (endpoint.port == builtIn.port) {
        store.RemoveValue(key, kMasterPortValue);
    } else {
        store.WriteInt(key, kMasterPortValue, endpoint.port);
    }
}

std::unique_ptr<MasterServer> CreateStoredMaster(GameId id, const SettingsStore& store,
                                                 const CountryLookup* countries,
                                                 MessageSink* messages,
                                                 const MasterEndpoint& endpoint) {
    std::unique_ptr<MasterServer> master = CreateMaster(id, countries, messages, endpoint);
    // The cast gives null for a master of another kind, and also for a null master, so the IPv6
    // setting is applied only where it exists. When nothing is stored, IPv6 is asked for.
    if (auto* quake3Family = dynamic_cast<Quake3Master*>(master.get())) {
        quake3Family->SetAsksForIPv6(
            ReadBool(store, GameSettingsKey(GameInfoOf(id).displayName), kMasterIPv6Value, true));
    }
    return master;
}

std::unique_ptr<GameDefinition> CreateGame(GameId id, const SettingsStore& store,
                                           const CountryLookup* countries, MessageSink* messages,
                                           std::string_view searchPath) {
    return std::make_unique<GameDefinition>(
        id, CreateStoredMaster(id, store, countries, messages, ReadMasterEndpoint(store, id)),
        searchPath);
}

std::vector<std::unique_ptr<GameDefinition>> CreateGames(const SettingsStore& store,
                                                         const CountryLookup* countries,
                                                         MessageSink* messages,
                                                         std::string_view searchPath) {
    // The games are held by pointer, so their addresses stay the same while the vector grows.
    std::vector<std::unique_ptr<GameDefinition>> games;
    for (GameId id :
         GameCreationOrder(ReadFlag(store, kQuake3Supported), ReadFlag(store, kETQWSupported))) {
        games.push_back(CreateGame(id, store, countries, messages, searchPath));
    }
    return games;
}

} // namespace tarnwick
