/*
 * Searches the local network for servers of one game, adds those found to the game's list, saves
 * it and prints them. Targets are worked out and checked before the document is opened, so a bad
 * --address or an empty target list stops the command without touching the list. A search that
 * finds nothing also ends before anything is added or saved.
 */
#include "app/cli/lan_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/interrupt.h"
#include "app/cli/list_command.h"
#include "app/cli/usage_error.h"
#include "core/lan/lan_discovery.h"
#include "core/lan/lan_settings.h"
#include "core/lan/lan_targets.h"

#include <ostream>

namespace tarnwick::cli {

int RunLanCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    std::vector<std::string> addresses;
    const std::vector<std::string> words =
        ReadArguments(args, options, true, [&](const std::string& arg, ArgReader& reader) {
            if (arg != "--address") {
                return false;
            }
            addresses.push_back(reader.Value(arg, "an address"));
            return true;
        });
    if (!words.empty()) {
        throw UsageError("lan takes options only, not \"" + ToTerminalText(words[0]) + "\"");
    }
    const GameId game = RequireGame(options, "lan");
    const LanProbe probe = LanProbeFor(game);
    // Any --address replaces the setting entirely; the two sources are not merged.
    const bool fromSetting = addresses.empty();
    const LanTargets targets =
        LanTargetsFor(probe, fromSetting ? ReadLanAddresses(services.settings) : addresses);
    // A bad address typed on the command line ends the command, while one from the setting is
    // warned about and the remaining targets are still used.
    for (const std::string& rejected : targets.rejected) {
        if (!fromSetting) {
            throw UsageError("--address takes a numeric address with an optional port, not \"" +
                             ToTerminalText(rejected) + "\"");
        }
        services.err << "tarnwick-cli: Settings/LanAddresses: \"" << ToTerminalText(rejected)
                     << "\" is not a numeric address; left out\n";
    }
    if (targets.addresses.empty()) {
        throw CommandFailure("no network interface can broadcast: name the addresses to search "
                             "with --address or the setting Settings/LanAddresses");
    }

    // Before any thread starts: Ctrl-C then cancels the queries like Cancel.
    const InterruptCatcher catcher;
    DocumentRun run(services, game, options.dataFolder);
    LanSearch search;
    {
        // Nothing is changed yet: Ctrl-C may end the search as it ends any program.
        const InterruptCatcher::Ordinary ordinary;
        search = SearchLan(game, targets.addresses);
    }
    // Nothing sent is a failure of its own, kept apart from a search that went out and found no
    // server.
    if (search.sent == 0) {
        throw CommandFailure("the search could not be sent: the system refused every address");
    }
    if (search.servers.empty()) {
        // Standard output still gets valid JSON, and the notice goes to standard error in both
        // forms.
        if (options.json) {
            services.out << "[]\n";
        }
        services.err << "No LAN servers found.\n";
        return kExitFailure;
    }
    const LanAddResult added = run.Document().AddLanServers(search.servers);
    run.SaveList();
    if (options.json) {
        PrintServerJson(added.servers, services.out);
    } else {
        PrintServerTable(*run.Document().GetCurrentGame(), added.servers, services.out);
    }
    // Checked after saving and printing, so an interrupted run still keeps and shows the servers
    // it added.
    return InterruptCatcher::Caught() ? kExitInterrupted : 0;
}

} // namespace tarnwick::cli
