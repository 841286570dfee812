/*
 * Joins one game server from the command line. ParseOptions turns the words into a LaunchOptions
 * or throws a UsageError, and RunLaunch then builds the game, loads its settings and stored list,
 * and looks the address up there. An unlisted server is added to the list in memory and queried,
 * or the slot wait does the asking. What is known of the server then feeds either the real launch,
 * which is recorded in the play history, or a printed plan.
 */
#include "app/cli/launch_command.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/exit_status.h"
#include "app/cli/game_option.h"
#include "app/cli/interrupt.h"
#include "app/cli/slot_wait_loop.h"
#include "app/cli/usage_error.h"
#include "core/games/create_games.h"
#include "core/games/game_settings.h"
#include "core/games/install_detection.h"
#include "core/games/launch_plan.h"
#include "core/history/history_file.h"
#include "core/listfile/list_file.h"
#include "core/messages/message_sink.h"
#include "core/watch/slot_wait.h"
#include "platform/paths/data_folder.h"

#include <optional>
#include <ostream>

namespace tarnwick::cli {

namespace {

// The initial game only fills the field: ParseOptions refuses a command line without --game, so it
// is never launched by default.
struct LaunchOptions {
    GameId game = GAME_QUAKE3;
    bool dryRun = false;
    bool waitForSlot = false;
    std::optional<std::string> dataFolder;
    Address address;
};

LaunchOptions ParseOptions(const std::vector<std::string>& args) {
    LaunchOptions options;
    bool haveGame = false;
    // Stays empty until an address is read, which lets the loop refuse a second one and the check
    // after it notice that none came.
    std::optional<Address> address;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--game" || arg == "--data-dir") {
            // Checked before i moves, so an option that ends the command line is reported instead
            // of reading past the last argument.
            if (i + 1 == args.size()) {
                throw UsageError(arg +
                                 (arg == "--game" ? " needs a game name" : " needs a folder"));
            }
            // Moving i here keeps the loop from reading the value again as an address. The value
            // is taken as it stands, even when it starts with "--".
            const std::string& value = args[++i];
            if (arg == "--game") {
                options.game = ParseGameOption(value);
                haveGame = true;
            } else {
                options.dataFolder = value;
            }
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--wait-for-slot") {
            options.waitForSlot = true;
        } else if (arg.starts_with("--")) {
            // Only a double dash marks an option; a word such as "-x" goes on to ParseAddress and
            // is judged as an address.
            throw UsageError("unknown option " + ToTerminalText(arg));
        } else if (address) {
            throw UsageError("launch joins one server: give one address");
        } else {
            address = ParseAddress(arg);
            if (!address) {
                throw UsageError("malformed address \"" + ToTerminalText(arg) +
                                 "\": expected host:port with a port from 1 to 65535");
            }
        }
    }
    if (!haveGame) {
        throw UsageError("launch needs --game GAME, one of: " + GameNameList());
    }
    if (!address) {
        throw UsageError("launch needs the server's address (host:port)");
    }
    options.address = *address;
    return options;
}

// What a dry run prints in place of the stored join password.
constexpr std::string_view kHiddenPassword = "(stored password)";

} // namespace

int RunLaunch(const std::vector<std::string>& args, const SettingsStore& settings,
              PasswordStore& passwords, const CountryLookup& countries, MessageSink& messages,
              std::ostream& out, std::ostream& err, bool terminal) {
    const LaunchOptions options = ParseOptions(args);
    const auto game = CreateGame(options.game, settings, &countries, &messages, SystemSearchPath());
    LoadGameSettings(*game, settings);
    MasterServer& list = *game->GetMasterServer();
    // Has to come before FindServer, which could not find a stored server in a list not yet
    // loaded.
    LoadList(list, DataFolder(options.dataFolder), &passwords, &messages);

    // The server's mod and version pick the installation and the arguments, so a server that
    // is not listed yet is asked first.
    GameServer* server = list.FindServer(options.address.host, options.address.port);
    if (options.waitForSlot) {
        // The wait's queries ask the server first.
        if (server == nullptr) {
            server = list.CreateServer(options.address.host, options.address.port);
        }
        // Lives for this block alone, so it is gone again before the game is started below.
        const InterruptCatcher catcher;
        switch (WaitForSlot(*server, *game, err, terminal)) {
        case SlotWaitEnd::SlotOpen:
            break;
        case SlotWaitEnd::Interrupted:
            return kExitInterrupted;
        case SlotWaitEnd::Silent:
            messages.ShowMessage(SlotWaitSilenceMessage(WaitedServerName(*server)));
            return kExitFailure;
        }
    } else if (server == nullptr) {
        server = list.CreateServer(options.address.host, options.address.port);
        // Silence does not stop the launch: the server stays in the list with what little is known
        // of it, and the user is told.
        if (!server->Query()) {
            messages.ShowMessage("No response from server " + server->GetAddressKey() +
                                 "; launching with the default installation");
        }
    }

    // The wait and the query above run for a dry run too, since the plan depends on what the
    // server answered.
    if (!options.dryRun) {
        if (!game->Launch(*server, messages)) {
            return 1;
        }
        // Reached only after Launch succeeded, so a refused or failed start leaves no entry in the
        // history.
        RecordPlay(DataFolder(options.dataFolder),
                   MakePlayRecord(options.game, *server, PlayTimeNow()), messages);
        return 0;
    }
    const LaunchPlanResult result = BuildLaunchPlan(*game, *server);
    if (!result.plan) {
        messages.ShowMessage(result.refusal);
        return 1;
    }
    out << ToTerminalText(result.plan->program) << '\n'
        << ToTerminalText(result.plan->workingDirectory) << '\n';
    // The stored join password is a secret: a plan printed to a terminal (or a log) hides it.
    const std::vector<std::string>& arguments = result.plan->arguments;
    // The password is known by the two arguments before it. For "+set", "password", "abc" the
    // first two print as they are and i = 2 prints the placeholder. The test i >= 2 comes first
    // because i is unsigned and i - 2 would wrap round to a huge index.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool password =
            i >= 2 && arguments[i - 2] == "+set" && arguments[i - 1] == "password";
        out << (password ? kHiddenPassword : ToTerminalText(arguments[i])) << '\n';
    }
    return 0;
}

} // namespace tarnwick::cli
