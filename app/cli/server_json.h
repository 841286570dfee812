#pragma once

#include <nlohmann/json.hpp>

namespace tarnwick {
class GameServer;
class InfoMap;
} // namespace tarnwick

namespace tarnwick::cli {

// The JSON form of a server record, as query --json and list --json print it: "server",
// "answered", "ping", "bots", "info" (the pairs in their order) and "players"; texts as UTF-8.
// "answered" is the last query's outcome, or for a record not queried in this run whether its
// stored ping is an answer.
nlohmann::ordered_json ServerToJson(const GameServer& server);
nlohmann::ordered_json MapToJson(const InfoMap& map);

} // namespace tarnwick::cli
