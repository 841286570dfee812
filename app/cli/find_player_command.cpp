/*
 * Searches the player names in the stored lists of one game, or of all games, and prints the
 * matches. Each game gets its own DocumentRun, whose servers are fed into a single PlayerIndex;
 * the search runs once, after the last game is indexed. The hits refer back to those servers by
 * pointer and player position, so the runs have to stay alive and their lists unchanged until the
 * output is done.
 */
#include "app/cli/find_player_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/json_text.h"
#include "app/cli/usage_error.h"
#include "core/players/player_index.h"
#include "core/servers/game_server.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

namespace {

// Reads the values through the hit's server and player position. Text that came from servers
// passes through ToUtf8 because JsonText needs valid UTF-8.
nlohmann::ordered_json HitToJson(const PlayerHit& hit) {
    const GameServer& server = *hit.server;
    const InfoMap& player = server.players[hit.player];
    return {{"player", ToUtf8(player.Get("name", ""))},
            {"score", player.GetInt("score", "0")},
            {"ping", player.GetInt("ping", "0")},
            {"bot", player.GetBool("bot", "0")},
            {"game", GameInfoOf(hit.game).shortName},
            {"server", ToUtf8(server.GetAddressKey())},
            {"name", ToUtf8(server.GetName())},
            {"map", ToUtf8(server.GetMap())},
            {"players", ToUtf8(server.info.Get("players", ""))},
            {"server_ping", server.ping}};
}

} // namespace

int RunFindPlayerCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    bool allGames = false;
    const std::vector<std::string> words =
        ReadArguments(args, options, true, [&](const std::string& arg, ArgReader&) {
            if (arg == "--all-games") {
                allGames = true;
                return true;
            }
            return false;
        });
    if (words.size() != 1 || words[0].empty()) {
        throw UsageError("find-player takes one text to look for");
    }
    const GameId chosen = RequireGame(options, "find-player");

    // Each game's list through a document of its own, kept while its records are printed.
    std::vector<std::unique_ptr<DocumentRun>> runs;
    // Declared after runs and so destroyed before it, while the servers it was given still exist.
    PlayerIndex index;
    // The game named first, then the others in their usual order.
    std::vector<GameId> games = {chosen};
    for (const GameInfo& info : kGames) {
        if (allGames && info.id != chosen) {
            games.push_back(info.id);
        }
    }
    for (const GameId id : games) {
        try {
            runs.push_back(std::make_unique<DocumentRun>(
                services, id, options.dataFolder,
                std::vector<std::pair<GameId, MasterEndpoint>>{}, ListUse::Read));
        } catch (const CommandFailure& failure) {
            // Failure of the named game ends the command; another game is reported and skipped.
            // The constructor threw before push_back, so runs holds no entry for it.
            if (id == chosen) {
                throw;
            }
            // Another game's list that cannot be read (said already) or a game switched off.
            services.err << "tarnwick-cli: " << ToTerminalText(failure.what()) << '\n';
            continue;
        }
        for (const auto& server : runs.back()->Master().Servers()) {
            index.AddServer(id, *server);
        }
    }

    const std::vector<PlayerHit> hits = index.Find(words[0]);
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const PlayerHit& hit : hits) {
            list.push_back(HitToJson(hit));
        }
        services.out << JsonText(list) << '\n';
    } else {
        for (const PlayerHit& hit : hits) {
            const GameServer& server = *hit.server;
            services.out << ToTerminalText(server.players[hit.player].Get("name", "")) << '\t'
                         << ToTerminalText(server.GetAddressKey()) << '\t'
                         << ToTerminalText(server.GetName());
            // The game column is added only when --all-games was given; the JSON objects carry the
            // game either way.
            if (allGames) {
                services.out << '\t' << GameInfoOf(hit.game).shortName;
            }
            services.out << '\n';
        }
    }
    // With no match the JSON form has still printed an empty array, so a script can parse it and
    // tell the result by the status.
    return hits.empty() ? kExitFailure : 0;
}

} // namespace tarnwick::cli
