#include "master_command.h"

#include "address.h"
#include "data_folder.h"
#include "display_text.h"
#include "game_option.h"
#include "json_text.h"
#include "listfile/list_file.h"
#include "masters/create_master.h"
#include "messages/message_sink.h"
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
    std::optional<Address> master;
    std::optional<std::string> url;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--game") {
            options.game = ParseGameOption(Value(args, i, "a game name"));
            haveGame = true;
        } else if (arg == "--master") {
            const std::string& text = Value(args, i, "HOST:PORT");
            master = ParseAddress(text);
            if (!master) {
                throw UsageError("malformed master address \"" + ToTerminalText(text) +
                                 "\": expected host:port with a port from 1 to 65535");
            }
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
    const bool httpList = options.game == GAME_ETQW;
    if (master && url) {
        throw UsageError("give either --master or --url, not both");
    }
    if (httpList && master) {
        throw UsageError("the etqw list is fetched over HTTP: use --url URL");
    }
    if (!httpList && url) {
        throw UsageError("this game's master speaks UDP: use --master HOST:PORT");
    }
    if (master) {
        options.endpoint = MasterEndpoint{master->host, master->port, {}};
    } else if (url) {
        options.endpoint = MasterEndpoint{{}, 0, *url};
    }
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
        out << JsonText({{"added", std::move(added)}, {"total", master->Servers().size()}}) << '\n';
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
