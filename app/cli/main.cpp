#include "country/country_lookup.h"
#include "country_command.h"
#include "display_text.h"
#include "games_command.h"
#include "launch_command.h"
#include "master_command.h"
#include "query_command.h"
#include "resource_files.h"
#include "secret_service/secret_service_store.h"
#include "settings/qt_settings_store.h"
#include "stderr_messages.h"
#include "usage_error.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-cli COMMAND ...\n"
    "  query --game GAME [--json] [--icmp] ADDRESS...   ask servers for their status (ADDRESS\n"
    "                                                   is host:port; - reads them, one a line)\n"
    "  master --game GAME [--master HOST:PORT | --url URL] [--data-dir DIR] [--json]\n"
    "                                                   fetch the game's server list from its\n"
    "                                                   master and keep it in DIR\n"
    "  country ADDRESS...                               the country code of IPv4 addresses\n"
    "  games [--json]                                   the games, their installations and "
    "masters\n"
    "  launch --game GAME [--dry-run] [--data-dir DIR] ADDRESS\n"
    "                                                   start the game joined to the server\n";

// The country table shipped with the program; empty (every code "") when it is missing.
tarnwick::CountryLookup LoadCountries(bool warnWhenMissing) {
    tarnwick::CountryLookup countries;
    const auto file = tarnwick::cli::FindResourceFile("IPData.dat");
    if (file) {
        countries.LoadCountryTable(*file);
    } else if (warnWhenMissing) {
        std::cerr
            << "tarnwick-cli: IPData.dat not found; set TARNWICK_RESOURCE_DIR to its folder\n";
    }
    return countries;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tarnwick::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << kUsage;
        return args.empty() ? kExitUsage : 0;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "query") {
            return RunQuery(args, std::cin, std::cout, std::cerr, LoadCountries(false));
        }
        if (command == "master") {
            StderrMessages messages;
            tarnwick::SecretServiceStore passwords(&messages);
            return RunMaster(args, std::cout, messages, passwords, LoadCountries(false));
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
            return RunLaunch(args, settings, passwords, LoadCountries(false), messages, std::cout);
        }
        if (command == "country") {
            return RunCountry(args, LoadCountries(true), std::cout);
        }
        throw UsageError("unknown command \"" + command +
                         "\": use query, master, games, launch or country");
    } catch (const UsageError& error) {
        // Usage errors quote the command line, which may hold anything.
        std::cerr << "tarnwick-cli: " << tarnwick::cli::ToTerminalMessage(error.what()) << '\n';
        return kExitUsage;
    }
}
