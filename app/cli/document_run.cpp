/*
 * Holds what the commands share. ReadArguments offers each argument to TakeGameOption, then to the
 * command's own callback, and RequireGame insists on a game. The DocumentRun constructor opens
 * that game and refuses early what would fail later; a command then works on the document and, if
 * it changed the list, calls SaveList, which settles what happens to the information held
 * meanwhile.
 */
#include "app/cli/document_run.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/game_option.h"
#include "app/cli/usage_error.h"
#include "core/games/install_detection.h"
#include "core/listfile/list_file.h"
#include "platform/paths/data_folder.h"

#include <system_error>

namespace tarnwick::cli {

// Throws when the option is the last argument, so Next is not called past the end.
const std::string& ArgReader::Value(const std::string& option, const char* needs) {
    if (Done()) {
        throw UsageError(ToTerminalText(option) + " needs " + needs);
    }
    return Next();
}

// Where allowJson is false, --json is left untaken, and ReadArguments refuses it as unknown unless
// the command's own callback accepts it.
bool TakeGameOption(const std::string& arg, ArgReader& reader, GameOptions& options,
                    bool allowJson) {
    if (arg == "--game") {
        options.game = ParseGameOption(reader.Value(arg, "a game name"));
    } else if (arg == "--data-dir") {
        options.dataFolder = reader.Value(arg, "a folder");
    } else if (arg == "--json" && allowJson) {
        options.json = true;
    } else {
        return false;
    }
    return true;
}

std::vector<std::string>
ReadArguments(const std::vector<std::string>& args, GameOptions& options, bool allowJson,
              const std::function<bool(const std::string&, ArgReader&)>& take) {
    std::vector<std::string> words;
    ArgReader reader(args);
    while (!reader.Done()) {
        const std::string& arg = reader.Next();
        // take may be empty, for commands without options of their own, so it is tested before the
        // call.
        if (TakeGameOption(arg, reader, options, allowJson) || (take && take(arg, reader))) {
            continue;
        }
        // Only a leading "--" marks an option; "-x" is kept as a word.
        if (arg.starts_with("--")) {
            throw UsageError("unknown option " + ToTerminalText(arg));
        }
        words.push_back(arg);
    }
    return words;
}

GameId RequireGame(const GameOptions& options, const char* command) {
    if (!options.game) {
        throw UsageError(std::string(command) + " needs --game GAME, one of: " + GameNameList());
    }
    return *options.game;
}

DocumentRun::DocumentRun(CliServices& services, GameId game,
                         const std::optional<std::string>& dataFolder,
                         std::vector<std::pair<GameId, MasterEndpoint>> endpoints, ListUse use)
    : host_(services.in, services.out, services.err, services.interactive, services.showProgress),
      folder_(DataFolder(dataFolder)) {
    // With an error_code the call reports failure without a filesystem exception, so it can become
    // a CommandFailure; a folder that exists already is no error.
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        throw CommandFailure("cannot create the data folder " + ToTerminalText(folder_.string()) +
                             ": " + error.message());
    }
    DocumentServices document(services.settings, services.countries, host_);
    document.dataFolder = folder_;
    document.passwords = &services.passwords;
    document.searchPath = SystemSearchPath();
    document.start = ReadAppStartSettings(services.settings);
    document.masterEndpoints = std::move(endpoints);
    document_ = std::make_unique<CServerBrowserDoc>(document);
    if (!document_->OpenSingleGame(game)) {
        throw CommandFailure(std::string(GameInfoOf(game).shortName) +
                             " is switched off in the settings (\"Quake3Supported\" or "
                             "\"ETQWSupported\" is 0)");
    }
    const std::string file = ToTerminalText((folder_ / Master().GetListFileName()).string());
    if (use == ListUse::Read && Master().ListFile().unreadable) {
        // The parse error has been printed.
        throw CommandFailure("cannot list the servers: " + file + " could not be read");
    }
    // A list that could not be saved is refused now, before the command does its work. From here
    // on information is held until SaveList knows whether the change was kept.
    if (use == ListUse::Change) {
        if (const std::optional<std::string> refusal = SaveRefusal(Master(), folder_)) {
            throw CommandFailure("cannot write " + file + ": " + ToTerminalText(*refusal));
        }
        host_.HoldInformation();
    }
}

// The held information is dropped when the save fails, so no success is reported for a lost
// change, and released when it works. The error text counts on LastSaveFailure being set whenever
// SaveCurrentList returns false.
void DocumentRun::SaveList() {
    if (!document_->SaveCurrentList()) {
        host_.DropHeld();
        const std::optional<ListSaveFailure>& failure = document_->LastSaveFailure();
        throw CommandFailure("cannot write " + ToTerminalText(failure->file.string()) + ": " +
                             ToTerminalText(failure->reason));
    }
    host_.ReleaseHeld();
}

} // namespace tarnwick::cli

namespace tarnwick::cli {

// Unlike the address that the add command takes, this one needs a port, and the host is looked up
// in the form ParseAddress gives it, without being resolved.
GameServer& DocumentRun::ListedServer(const std::string& address) {
    const std::optional<Address> parsed = ParseAddress(address);
    if (!parsed) {
        throw UsageError("malformed address \"" + ToTerminalText(address) +
                         "\": expected host:port with a port from 1 to 65535");
    }
    GameServer* server = Master().FindServer(parsed->host, parsed->port);
    if (server == nullptr) {
        throw CommandFailure(ToTerminalText(address) + " is not in the " +
                             document_->GetCurrentGame()->GetName() + " list");
    }
    return *server;
}

} // namespace tarnwick::cli
