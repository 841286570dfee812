/*
 * Runs one command per process: main takes the first argument as the command's name, builds the
 * stores that command needs, and returns its exit status. Commands with parameter lists of their
 * own have a branch each, while those that share the CliServices signature are found through
 * DocumentCommand and set up in one place. LoadCountries supplies the country tables to the
 * commands that take them. A UsageError or CommandFailure thrown along the way ends up as a line
 * on standard error and an exit status.
 */
#include "app/cli/best_command.h"
#include "app/cli/buddies_command.h"
#include "app/cli/config_command.h"
#include "app/cli/country_command.h"
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/find_player_command.h"
#include "app/cli/games_command.h"
#include "app/cli/history_command.h"
#include "app/cli/lan_command.h"
#include "app/cli/launch_command.h"
#include "app/cli/list_command.h"
#include "app/cli/list_commands.h"
#include "app/cli/master_command.h"
#include "app/cli/ping_history_command.h"
#include "app/cli/query_command.h"
#include "app/cli/rcon_command.h"
#include "app/cli/refresh_command.h"
#include "app/cli/stderr_messages.h"
#include "app/cli/usage_error.h"
#include "app/cli/watch_command.h"
#include "core/country/country_lookup.h"
#include "platform/paths/resource_files.h"
#include "platform/process/open_file_limit.h"
#include "platform/secret_service/secret_service_rcon_store.h"
#include "platform/secret_service/secret_service_store.h"
#include "platform/settings/qt_settings_store.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The compiler joins the adjacent literals into one string, so only the written \n breaks a line
// of the output; a few lines are split over two literals without one. The text is kept by hand
// beside the dispatch in main and the table in DocumentCommand, so a new command or option has to
// be added here as well.
constexpr const char* kUsage =
    "usage: tarnwick-cli COMMAND ...\n"
    "  query --game GAME [--json] [--icmp] ADDRESS...   ask servers for their status (ADDRESS\n"
    "                                                   is host:port; - reads them, one a line)\n"
    "                                                   as the settings \"FastRefresh\" and\n"
    "                                                   \"QueryServerCount\" say\n"
    "  master --game GAME [--master HOST:PORT | --url URL] [--data-dir DIR] [--json]\n"
    "                                                   fetch the game's server list from its\n"
    "                                                   master and keep it in DIR\n"
    "  country ADDRESS...                               the country code of IPv4 addresses\n"
    "  games [--json]                                   the games, their installations and "
    "masters\n"
    "  launch --game GAME [--wait-for-slot] [--dry-run] [--data-dir DIR] ADDRESS\n"
    "                                                   start the game joined to the server\n"
    "                                                   (once it has a free slot)\n"
    "  history --game GAME [--json] [--data-dir DIR]   the servers played on, newest first\n"
    "  ping-history --game GAME [--json] [--data-dir DIR] ADDRESS\n"
    "                                                   the server's pings and players over\n"
    "                                                   time, oldest first\n"
    "  refresh --game GAME [--new-only] [--master HOST:PORT | --url URL] [--data-dir DIR]\n"
    "          [--json]                                 ask the master, query the servers\n"
    "                                                   (or only the new ones), keep the list\n"
    "  list --game GAME [--json] [--data-dir DIR]\n"
    "       [--hide passworded|pb|nopb|empty|full|botsonly]...\n"
    "       [--tv] [--where KEY=VALUE]... [--version TEXT] [--group NAME]\n"
    "                                                   the stored servers that pass the filter\n"
    "  find-player --game GAME [--all-games] [--data-dir DIR] [--json] TEXT\n"
    "                                                   the stored servers' players whose names\n"
    "                                                   hold TEXT (exit 1: none)\n"
    "  best --game GAME [--json] [--count N] [--data-dir DIR]\n"
    "                                                   the shown servers best to join first,\n"
    "                                                   with the reasons\n"
    "  import --game GAME [--data-dir DIR] FILE         add and query host:port lines\n"
    "  add --game GAME [--data-dir DIR] [--group NAME] [--yes] HOST[:PORT]\n"
    "                                                   add one server\n"
    "  delete-old --game GAME [--data-dir DIR]          remove the silent servers in no group\n"
    "  favourite --game GAME [--data-dir DIR] add|remove GROUP ADDRESS...\n"
    "                                                   put servers into a group or take them out\n"
    "  password --game GAME [--data-dir DIR] ADDRESS    store the join password read from\n"
    "                                                   standard input (an empty line clears it)\n"
    "  lan --game GAME [--address ADDRESS]... [--json] [--data-dir DIR]\n"
    "                                                   find the game's servers on the local\n"
    "                                                   network, add them to the group \"lan\"\n"
    "                                                   and query them\n"
    "  rcon --game GAME [--password-stdin] ADDRESS COMMAND...\n"
    "                                                   run a command on the server's remote\n"
    "                                                   console with the stored rcon password\n"
    "                                                   (or one line of standard input)\n"
    "  watch --game GAME add|remove ADDRESS [--humans N] [--free-slot]\n"
    "  watch --game GAME list [--json]                  the servers kept watch on\n"
    "  watch --game GAME run --once [--json]            ask them once: a line for each\n"
    "                                                   condition that holds (exit 1: none)\n"
    "  watch --game GAME run [--interval S] [--json]    ask them every S seconds (default 60):\n"
    "                                                   a line as each condition becomes true\n"
    "  buddies add|remove PATTERN [--match exact|contains|wildcard]\n"
    "  buddies list [--json]                            the buddy list every game shares\n"
    "  config get KEY | config set KEY VALUE            read or change a setting\n"
    "                                                   (KEY like Settings/Games/Quake "
    "3/IsInstalled)\n";

using Command = int (*)(const std::vector<std::string>&, tarnwick::cli::CliServices&);

// The commands that work through the browser document.
Command DocumentCommand(const std::string& name) {
    using namespace tarnwick::cli;
    // A command with the Command signature needs only a row here to be reachable; main then gives
    // it the same services as the others.
    static const std::pair<const char*, Command> kCommands[] = {
        {"refresh", RunRefreshCommand},
        {"list", RunListCommand},
        {"import", RunImportCommand},
        {"add", RunAddCommand},
        {"delete-old", RunDeleteOldCommand},
        {"favourite", RunFavouriteCommand},
        {"password", RunPasswordCommand},
        {"best", RunBestCommand},
        {"lan", RunLanCommand},
        {"find-player", RunFindPlayerCommand},
    };
    for (const auto& [known, run] : kCommands) {
        if (name == known) {
            return run;
        }
    }
    // Null means the name is not in the table, which main turns into the unknown command error.
    return nullptr;
}

// The country table shipped with the program; empty (every code "") when it is missing.
tarnwick::CountryLookup LoadCountries(bool warnWhenMissing) {
    // Starts empty and is returned in whatever state the two files leave it. Neither file is
    // required, so a missing one never stops a command.
    tarnwick::CountryLookup countries;
    // The two tables are looked for separately, so the IPv6 one is loaded even when this one is
    // missing.
    const auto file = tarnwick::FindResourceFile("IPData.dat");
    if (file) {
        countries.LoadCountryTable(*file);
    } else if (warnWhenMissing) {
        std::cerr
            << "tarnwick-cli: IPData.dat not found; set TARNWICK_RESOURCE_DIR to its folder\n";
    }
    // Beside it; without it IPv6 addresses have no country.
    if (const auto file6 = tarnwick::FindResourceFile("IPData6.dat")) {
        countries.LoadIPv6CountryTable(*file6);
    }
    return countries;
}

} // namespace

// Each branch creates its own stores, so a command touches only the services it uses: country, for
// example, opens neither settings nor passwords. Within a branch the message sink is declared
// first because the stores are given its address; locals are destroyed in reverse order, so the
// sink outlives them.
int main(int argc, char** argv) {
    using namespace tarnwick::cli;
    // A fast refresh keeps up to 1,000 sockets open.
    tarnwick::RaiseOpenFileLimit();
    // Leaves out argv[0], the program's own name, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Asking for help is a success and prints to standard output, where it can be piped; giving no
    // command is a usage error, so the same text goes to standard error. Only the first argument
    // is tested: in "list --help" the second word is passed to the list command.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << kUsage;
        return args.empty() ? kExitUsage : 0;
    }
    // A copy, not a reference: the erase below moves the next argument into the front place, and a
    // reference would then name that one. The commands get only what follows their name.
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "query") {
            // The sink that the settings store reports to; the store keeps to this branch, and so
            // does the sink.
            StderrMessages messages;
            const tarnwick::QtSettingsStore settings(&messages);
            return RunQuery(args, std::cin, std::cout, std::cerr, LoadCountries(false), settings);
        }
        if (command == "master") {
            StderrMessages messages;
            const tarnwick::QtSettingsStore settings(&messages);
            // Handed the same sink as the settings, so trouble with either store is reported in
            // one way.
            tarnwick::SecretServiceStore passwords(&messages);
            return RunMaster(args, std::cout, messages, passwords, LoadCountries(false), settings);
        }
        if (command == "games") {
            StderrMessages messages;
            const tarnwick::QtSettingsStore settings(&messages);
            return RunGames(args, settings, std::cout);
        }
        if (command == "launch") {
            StderrMessages messages;
            const tarnwick::QtSettingsStore settings(&messages);
            tarnwick::SecretServiceStore passwords(&messages);
            // Standard error is tested, not standard output, because the status line of
            // --wait-for-slot is written there. With it redirected to a file, isatty gives 0 and
            // the line is not rewritten in place.
            return RunLaunch(args, settings, passwords, LoadCountries(false), messages, std::cout,
                             std::cerr, ::isatty(STDERR_FILENO) == 1);
        }
        // Takes no settings store: only the arguments, the sink and the output are passed on.
        if (command == "history") {
            StderrMessages messages;
            return RunHistory(args, messages, std::cout);
        }
        if (command == "ping-history") {
            StderrMessages messages;
            return RunPingHistory(args, messages, std::cout, std::cerr);
        }
        if (command == "watch") {
            StderrMessages messages;
            // Not const, unlike the settings of query, master, games and launch: RunWatch is
            // handed a store it may change.
            tarnwick::QtSettingsStore settings(&messages);
            return RunWatch(args, settings, LoadCountries(false), std::cout, std::cerr);
        }
        if (command == "country") {
            // The one call that asks for the warning, since the codes are all this command prints
            // and a missing table would leave them empty without a reason.
            return RunCountry(args, LoadCountries(true), std::cout);
        }
        if (command == "rcon") {
            // A store of its own type for rcon passwords, apart from the join passwords that
            // launch and master use. Standard input is tested here because the password may be
            // read from it.
            tarnwick::SecretServiceRconStore passwords;
            return RunRcon(args, passwords, std::cin, std::cout, std::cerr,
                           ::isatty(STDIN_FILENO) == 1);
        }
        if (command == "buddies") {
            StderrMessages messages;
            tarnwick::QtSettingsStore settings(&messages);
            return RunBuddiesCommand(args, settings, std::cout);
        }
        if (command == "config") {
            StderrMessages messages;
            // Has to be writable, as config set changes a setting through it.
            tarnwick::QtSettingsStore settings(&messages);
            return RunConfigCommand(args, settings, std::cout);
        }
        // Tried after the named branches, so a name handled above never gets this far. The null
        // result for an unknown name makes the condition false and control falls through to the
        // throw.
        if (const Command run = DocumentCommand(command)) {
            StderrMessages messages;
            tarnwick::QtSettingsStore settings(&messages);
            tarnwick::SecretServiceStore passwords(&messages);
            tarnwick::CountryLookup countries = LoadCountries(false);
            // The streams cannot be copied, so services refers to them. The locals above are
            // declared before it and live until run returns. The values are matched to the members
            // by position, and the last two are both bool: first whether standard input is a
            // terminal, then standard error. Swapping them would still compile.
            CliServices services{settings,
                                 passwords,
                                 countries,
                                 std::cin,
                                 std::cout,
                                 std::cerr,
                                 ::isatty(STDIN_FILENO) == 1,
                                 ::isatty(STDERR_FILENO) == 1};
            return run(args, services);
        }
        // Thrown inside the try block, so it is printed and turned into an exit status by the same
        // handler as the usage errors of the commands themselves.
        throw UsageError("unknown command \"" + ToTerminalText(command) +
                         "\": use query, master, games, launch, country, refresh, list, import, "
                         "add, delete-old, favourite, password, best, lan, find-player, buddies, "
                         "rcon or config");
    } catch (const UsageError& error) {
        // Usage errors quote the command line, which may hold anything.
        std::cerr << "tarnwick-cli: " << tarnwick::cli::ToTerminalMessage(error.what()) << '\n';
        // A status of its own lets a script tell a wrong command line from a command that was
        // understood but failed.
        return kExitUsage;
    } catch (const CommandFailure& failure) {
        // For a command that was called correctly but could not do its work.
        std::cerr << "tarnwick-cli: " << failure.what() << '\n';
        return kExitFailure;
    }
}
