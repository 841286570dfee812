/*
 * Prints what is known about each game: whether it is installed, its master endpoint and its
 * installations. RunGames builds the game objects itself, without a document, and loads each one's
 * settings before asking for its state. Text is written game by game, while JSON is collected into
 * one array and printed after the loop. Both forms take the installations from InstallationsJson.
 */
#include "app/cli/games_command.h"

#include "app/cli/display_text.h"
#include "app/cli/json_text.h"
#include "app/cli/usage_error.h"
#include "core/games/create_games.h"
#include "core/games/game_settings.h"
#include "core/games/install_detection.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

namespace {

// A url, when set, wins over host and port; otherwise host "master" with port 27950 gives
// "master:27950".
std::string EndpointText(const MasterEndpoint& endpoint) {
    return endpoint.url.empty() ? endpoint.host + ":" + std::to_string(endpoint.port)
                                : endpoint.url;
}

// Walks the versions that have an executable entry and looks up the rest of each through For, so a
// version without such an entry is not shown.
nlohmann::ordered_json InstallationsJson(const Installations& installations) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [version, executable] : installations.executables.Pairs()) {
        const Installation installation = installations.For(version);
        list.push_back({{"version", ToUtf8(version)},
                        {"executable", ToUtf8(installation.executable)},
                        {"directory", ToUtf8(installation.directory)},
                        {"parameters", ToUtf8(installation.parameters)}});
    }
    return list;
}

} // namespace

int RunGames(const std::vector<std::string>& args, const SettingsStore& settings,
             std::ostream& out) {
    bool json = false;
    for (const std::string& arg : args) {
        // Plain words are refused here as well as unknown options; --json given twice does no
        // harm.
        if (arg != "--json") {
            throw UsageError("unknown option " + ToTerminalText(arg));
        }
        json = true;
    }

    nlohmann::ordered_json games = nlohmann::ordered_json::array();
    for (const auto& game : CreateGames(settings, nullptr, nullptr, SystemSearchPath())) {
        LoadGameSettings(*game, settings);
        const GameInfo& info = GameInfoOf(game->GetGameId());
        const std::string endpoint = EndpointText(ReadMasterEndpoint(settings, info.id));
        if (json) {
            games.push_back({{"game", info.shortName},
                             {"name", game->GetName()},
                             {"installed", game->IsInstalled()},
                             {"master", endpoint},
                             {"installations", InstallationsJson(game->GetInstallations())}});
            continue;
        }
        out << game->GetName() << " (" << info.shortName << ")  "
            << (game->IsInstalled() ? "installed" : "not installed") << "  master "
            << ToTerminalText(endpoint) << '\n';
        for (const auto& installation : InstallationsJson(game->GetInstallations())) {
            out << "  " << ToTerminalText(installation["version"].get<std::string>()) << ": "
                << ToTerminalText(installation["directory"].get<std::string>()) << " / "
                << ToTerminalText(installation["executable"].get<std::string>());
            // Empty parameters are left out of the text line, but the JSON form keeps them as an
            // empty string.
            if (const auto parameters = installation["parameters"].get<std::string>();
                !parameters.empty()) {
                out << "  " << ToTerminalText(parameters);
            }
            out << '\n';
        }
    }
    if (json) {
        out << JsonText(games) << '\n';
    }
    return 0;
}

} // namespace tarnwick::cli
