/*
 * Turns a server record into JSON, with every text converted to UTF-8 on the way; ServerToJson
 * uses MapToJson for the server's info and for each player.
 */
#include "app/cli/server_json.h"

#include "app/cli/display_text.h"
#include "core/servers/game_server.h"

namespace tarnwick::cli {

nlohmann::ordered_json MapToJson(const InfoMap& map) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : map.Pairs()) {
        // A key that comes twice keeps its first place and takes the later value.
        object[ToUtf8(key)] = ToUtf8(value);
    }
    return object;
}

nlohmann::ordered_json ServerToJson(const GameServer& server) {
    // A record not queried in this run answered when its stored ping says so.
    const bool answered = server.LastOutcome() == QueryOutcome::NotQueried
                              ? server.ping != GameServer::kNoReply
                              : server.LastOutcome() == QueryOutcome::Answered;
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (const InfoMap& player : server.players) {
        players.push_back(MapToJson(player));
    }
    // Each item is a pair that starts with a string, so the braces build an object, not an array.
    return {
        {"server", ToUtf8(server.GetAddressKey())},
        {"answered", answered},
        {"ping", server.ping},
        {"bots", server.bots},
        {"info", MapToJson(server.info)},
        {"players", std::move(players)},
    };
}

} // namespace tarnwick::cli
