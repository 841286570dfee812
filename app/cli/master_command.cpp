#include "master_command.h"

#include "display_text.h"
#include "game_option.h"
#include "listfile/list_file.h"
#include "master_option.h"
#include "masters/create_master.h"
#include "messages/message_sink.h"
#include "paths/data_folder.h"
#include "usage_error.h"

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

} // namespace

int RunMaster(const std::vector<std::string>& args, std::ostream& out, MessageSink& messages,
              PasswordStore& passwords, const CountryLookup& countries) {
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
        CreateMaster(options.game, &countries, &messages, options.endpoint);
    LoadList(*master, folder, &passwords, &messages);
    master->QueryMaster(0);

    if (options.json) {
        nlohmann::ordered_json added = nlohmann::ordered_json::array();
        for (const GameServer* server : master->NewServers()) {
            added.push_back(ToUtf8(server->GetAddressKey()));
        }
        out << nlohmann::ordered_json{{"added", std::move(added)},
                                      {"total", master->Servers().size()}}
                   .dump(2)
            << '\n';
    } else {
        for (const GameServer* server : master->NewServers()) {
            out << ToTerminalText(server->GetAddressKey()) << '\n';
        }
    }

    if (!SaveList(*master, folder, &passwords)) {
        messages.ShowMessage("cannot write " + (folder / master->GetListFileName()).string());
        return 1;
    }
    return 0;
}

} // namespace tarnwick::cli
