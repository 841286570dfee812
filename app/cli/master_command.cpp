#include "app/cli/master_command.h"

#include "app/cli/display_text.h"
#include "app/cli/game_option.h"
#include "app/cli/json_text.h"
#include "app/cli/master_option.h"
#include "app/cli/usage_error.h"
#include "core/games/create_games.h"
#include "core/listfile/list_file.h"
#include "core/masters/create_master.h"
#include "core/masters/etqw_master.h"
#include "core/masters/http_client.h"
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
    std::optional<MasterEndpoint> endpoint;
    std::optional<std::string> dataFolder;
    bool json = false;
};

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
    options.endpoint = MasterEndpointOption(options.game, master, url);
    return options;
}

// Where the master was asked: its list URL (ETQW) or its host and port.
std::string MasterPlace(const MasterServer& master) {
    if (const auto* list = dynamic_cast<const ETQWMaster*>(&master)) {
        return list->GetListUrl();
    }
    return master.GetHost() + ":" + std::to_string(master.GetPort());
}

// Why the fetch failed, in one line; nothing when the master answered. The ETQW list server's
// own error report has been shown already.
std::optional<std::string> FetchFailure(const MasterServer& master) {
    const MasterFetchReport& fetch = master.LastFetch();
    const std::string place = MasterPlace(master);
    switch (fetch.outcome) {
    case MasterFetchOutcome::NotFetched:
    case MasterFetchOutcome::Answered:
        return std::nullopt;
    case MasterFetchOutcome::ErrorReport:
        return std::string();
    case MasterFetchOutcome::CannotResolve:
        return "cannot resolve the master server's name " + master.GetHost();
    case MasterFetchOutcome::CannotReach:
        return "cannot send to the master server at " + place;
    case MasterFetchOutcome::NoAnswer:
        return "the master server at " + place + " did not answer";
    case MasterFetchOutcome::ForeignReply:
        return "the master server at " + place + " sent a reply that is not a server list";
    case MasterFetchOutcome::HttpFailure:
        break;
    }
    if (fetch.httpResult >= HTTPClient::kTransportErrorBase) {
        return "cannot fetch the server list from " + place + ": " + fetch.httpMessage;
    }
    if (fetch.httpResult == HTTPClient::kNoStatus) {
        return "the list server at " + place + " sent no HTTP status";
    }
    if (fetch.httpResult == HTTPClient::kNoRequest) {
        return "cannot connect to the list server at " + place;
    }
    return "the list server at " + place + " answered with HTTP status " +
           std::to_string(fetch.httpResult);
}

// "60 s", or "300 ms" for a time that is not whole seconds.
std::string DurationText(std::chrono::milliseconds time) {
    return time.count() % 1000 == 0 ? std::to_string(time.count() / 1000) + " s"
                                    : std::to_string(time.count()) + " ms";
}

// What a fetch that was cut short by its bounds kept.
std::optional<std::string> FetchBoundNote(const MasterServer& master) {
    const MasterFetchReport& fetch = master.LastFetch();
    const MasterFetchLimits& limits = master.GetFetchLimits();
    const std::string count = std::to_string(fetch.newRecords);
    if (fetch.recordLimitReached) {
        return "the master server at " + MasterPlace(master) + " sent at least " + count +
               " new servers; the fetch stopped there and keeps them";
    }
    if (fetch.timeLimitReached && fetch.outcome == MasterFetchOutcome::Answered) {
        return "the master server at " + MasterPlace(master) + " was still sending after " +
               DurationText(limits.total) + "; the fetch stopped there and keeps the " + count +
               " new servers that came";
    }
    return std::nullopt;
}

} // namespace

int RunMaster(const std::vector<std::string>& args, std::ostream& out, MessageSink& messages,
              PasswordStore& passwords, const CountryLookup& countries,
              const SettingsStore& settings, const MasterFetchLimits& limits) {
    const MasterOptions options = ParseOptions(args);
    const std::filesystem::path folder = DataFolder(options.dataFolder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        messages.ShowMessage("cannot create the data folder " + folder.string() + ": " +
                             error.message());
        return 1;
    }

    const std::unique_ptr<MasterServer> master =
        CreateMaster(options.game, &countries, &messages,
                     options.endpoint.value_or(ReadMasterEndpoint(settings, options.game)));
    LoadList(*master, folder, &passwords, &messages);
    master->SetFetchLimits(limits);
    master->QueryMaster(0);
    const std::optional<std::string> failure = FetchFailure(*master);
    if (failure && !failure->empty()) {
        messages.ShowMessage(*failure);
    }
    if (const std::optional<std::string> note = FetchBoundNote(*master)) {
        messages.ShowMessage(*note);
    }

    if (options.json) {
        nlohmann::ordered_json added = nlohmann::ordered_json::array();
        for (const GameServer* server : master->NewServers()) {
            added.push_back(ToUtf8(server->GetAddressKey()));
        }
        out << JsonText({{"added", std::move(added)}, {"total", master->Servers().size()}}) << '\n';
    } else {
        for (const GameServer* server : master->NewServers()) {
            out << ToTerminalText(server->GetAddressKey()) << '\n';
        }
    }

    // A fetch that added nothing leaves the stored list as it was.
    if (!master->NewServers().empty() && !SaveList(*master, folder, &passwords)) {
        messages.ShowMessage("cannot write " + (folder / master->GetListFileName()).string());
        return 1;
    }
    return failure ? 1 : 0;
}

} // namespace tarnwick::cli
