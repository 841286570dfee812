/*
 * Fetches a game's server list from its master and merges it into the stored one. RunMaster
 * prepares the data folder, loads the stored list and makes sure it can be written before it goes
 * to the network. It then prints the servers that are new and saves the list if anything changed.
 * A failed fetch does not cut this short: what did arrive is still printed and saved, and the
 * failure shows in the exit status.
 */
#include "app/cli/master_command.h"

#include "app/cli/display_text.h"
#include "app/cli/game_option.h"
#include "app/cli/json_text.h"
#include "app/cli/master_option.h"
#include "app/cli/usage_error.h"
#include "core/document/query_settings.h"
#include "core/document/server_list_fetch.h"
#include "core/games/create_games.h"
#include "core/listfile/list_file.h"
#include "core/masters/create_master.h"
#include "core/masters/fetch_report_text.h"
#include "core/messages/message_sink.h"
#include "platform/paths/data_folder.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <system_error>

namespace tarnwick::cli {

namespace {

struct MasterOptions {
    GameId game = GAME_QUAKE3;
    // Empty when neither --master nor --url names one; RunMaster then takes the endpoint from the
    // settings.
    std::optional<MasterEndpoint> endpoint;
    std::optional<std::string> dataFolder;
    bool json = false;
};

// Moves i on to the value, so the caller's loop continues after it. With "--url" as the last
// argument, i reaches args.size() and the error names args[i - 1], "--url needs a URL". The result
// refers into args and is valid as long as args is.
const std::string& Value(const std::vector<std::string>& args, std::size_t& i, const char* needs) {
    if (++i == args.size()) {
        throw UsageError(std::string(args[i - 1]) + " needs " + needs);
    }
    return args[i];
}

MasterOptions ParseOptions(const std::vector<std::string>& args) {
    MasterOptions options;
    bool haveGame = false;
    std::optional<std::string> master;
    std::optional<std::string> url;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--game") {
            options.game = ParseGameOption(Value(args, i, "a game name"));
            haveGame = true;
        } else if (arg == "--master") {
            master = Value(args, i, "HOST:PORT");
        } else if (arg == "--url") {
            url = Value(args, i, "a URL");
        } else if (arg == "--data-dir") {
            options.dataFolder = Value(args, i, "a folder");
        } else if (arg == "--json") {
            options.json = true;
        } else {
            throw UsageError("unknown option " + ToTerminalText(arg));
        }
    }
    if (!haveGame) {
        throw UsageError("master needs --game GAME, one of: " + GameNameList());
    }
    // Done after the loop because it needs the game and both options together, in whichever order
    // they were given.
    options.endpoint = MasterEndpointOption(options.game, master, url);
    return options;
}

} // namespace

int RunMaster(const std::vector<std::string>& args, std::ostream& out, MessageSink& messages,
              PasswordStore& passwords, const CountryLookup& countries,
              const SettingsStore& settings, const MasterFetchLimits& limits) {
    const MasterOptions options = ParseOptions(args);
    const std::filesystem::path folder = DataFolder(options.dataFolder);
    std::error_code error;
    // A folder that already exists is no error here; with the error_code form a failure is
    // reported below instead of thrown.
    std::filesystem::create_directories(folder, error);
    if (error) {
        messages.ShowMessage("cannot create the data folder " + folder.string() + ": " +
                             error.message());
        return 1;
    }

    const std::unique_ptr<MasterServer> master =
        CreateStoredMaster(options.game, settings, &countries, &messages,
                           options.endpoint.value_or(ReadMasterEndpoint(settings, options.game)));
    // Loaded before the fetch so that the fetched servers join the stored ones, and the save below
    // writes both.
    LoadList(*master, folder, &passwords, &messages);
    if (master->ListFile().merged > 0) {
        messages.ShowMessage(MergedRecordsNote(*master, folder));
    }
    const std::string file = (folder / master->GetListFileName()).string();
    // Asked before the fetch, so the master is not troubled for a list that could not be kept.
    if (const std::optional<std::string> refusal = SaveRefusal(*master, folder)) {
        messages.ShowMessage("cannot write " + file + ": " + *refusal);
        return 1;
    }
    // As a refresh fetches: in fast mode it stops waiting soon after the last datagram of a
    // master that sends no end marker.
    FetchServerList(*master, limits, ReadQuerySettings(settings).fastRefresh);
    const std::optional<std::string> failure = FetchFailureText(*master);
    // The list server's own error report was shown as it came.
    if (failure && master->LastFetch().outcome != MasterFetchOutcome::ErrorReport) {
        messages.ShowMessage(*failure);
    }
    // Only a note: it leaves the exit status alone.
    if (const std::optional<std::string> note = FetchBoundText(*master)) {
        messages.ShowMessage(*note);
    }

    if (options.json) {
        // The ordered type keeps the keys as written, "added" before "total".
        nlohmann::ordered_json added = nlohmann::ordered_json::array();
        for (const GameServer* server : master->NewServers()) {
            // JSON text has to be UTF-8, and the library throws on strings that are not, hence the
            // conversion.
            added.push_back(ToUtf8(server->GetAddressKey()));
        }
        out << JsonText({{"added", std::move(added)}, {"total", master->Servers().size()}}) << '\n';
    } else {
        for (const GameServer* server : master->NewServers()) {
            out << ToTerminalText(server->GetAddressKey()) << '\n';
        }
    }

    // A fetch that added nothing leaves the stored list as it was, unless its load merged records.
    const bool changed = !master->NewServers().empty() || master->ListFile().merged > 0;
    std::string reason;
    // SaveList runs only when changed is true. The new addresses are already printed by then, so a
    // failed save still shows them but ends with status 1.
    if (changed && !SaveList(*master, folder, &passwords, &reason)) {
        messages.ShowMessage("cannot write " + file + ": " + reason);
        return 1;
    }
    // Reports the fetch, not the save: a list that was partly received and stored still gives 1.
    return failure ? 1 : 0;
}

} // namespace tarnwick::cli
