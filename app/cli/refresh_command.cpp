/*
 * Refreshes a game's whole list or just its new servers, saves the list, then reports the totals
 * and the buddies found. The document held by DocumentRun contacts the master and runs the
 * queries, and the later steps work from the result it returns. Saving comes before the outcome is
 * judged, so a cancelled or failed run keeps what it obtained. An engine failure decides the exit
 * status first, then a cancellation, then a failure of the master.
 */
#include "app/cli/refresh_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/interrupt.h"
#include "app/cli/json_text.h"
#include "app/cli/master_option.h"
#include "app/cli/usage_error.h"
#include "core/history/play_history.h"
#include "core/players/buddy_alerts.h"
#include "core/servers/game_server.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

int RunRefreshCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    bool newOnly = false;
    std::optional<std::string> master;
    std::optional<std::string> url;
    // The callback handles the options that belong to this command alone; returning false tells
    // ReadArguments that the argument is not one of them.
    const std::vector<std::string> words =
        ReadArguments(args, options, true, [&](const std::string& arg, ArgReader& reader) {
            if (arg == "--new-only") {
                newOnly = true;
            } else if (arg == "--master") {
                master = reader.Value(arg, "HOST:PORT");
            } else if (arg == "--url") {
                url = reader.Value(arg, "a URL");
            } else {
                return false;
            }
            return true;
        });
    if (!words.empty()) {
        throw UsageError("refresh takes no server: it refreshes the game's list");
    }
    const GameId game = RequireGame(options, "refresh");
    // Stays empty when neither --master nor --url was given. A wrong combination throws in
    // MasterEndpointOption, before the run is set up and the list touched.
    std::vector<std::pair<GameId, MasterEndpoint>> endpoints;
    if (auto endpoint = MasterEndpointOption(game, master, url)) {
        endpoints.emplace_back(game, std::move(*endpoint));
    }

    // Before any thread starts: Ctrl-C then cancels the queries like Cancel.
    const InterruptCatcher catcher;
    // Constructed after the catcher and therefore destroyed before it, so Ctrl-C is still caught
    // while the run is being taken down.
    DocumentRun run(services, game, options.dataFolder, std::move(endpoints));
    CServerBrowserDoc& document = run.Document();
    const MasterContactResult result =
        newOnly ? document.CheckForNewServers() : document.RefreshAllServers();
    run.SaveList();
    // Returns before the buddies are noted and the report is written, so even with --json nothing
    // goes to out.
    if (result.refresh.engine.failure) {
        // The document has said why; what the master added is kept.
        return kExitFailure;
    }

    // Counted after the refresh, so the servers that the master has just added are included.
    const int listed = static_cast<int>(run.Master().Servers().size());
    // The buddies found, by the rule the window follows and with what it keeps; a cancelled
    // refresh left records unasked, which say nothing of who is there now.
    std::vector<BuddyArrival> arrivals;
    // After a cancellation arrivals stays empty and the settings are left alone, so the report
    // simply names no buddies.
    if (!result.cancelled) {
        // These pointers are borrowed from the master's list, which must not change until
        // NoteBuddyArrivals has gone through them.
        std::vector<const GameServer*> refreshed;
        for (const auto& server : run.Master().Servers()) {
            refreshed.push_back(server.get());
        }
        const std::int64_t now = PlayTimeNow();
        // May change the settings, which is why Sync follows at once. If they cannot be written,
        // the user gets a warning, but the arrivals are still reported and the exit status stays
        // the same.
        arrivals = NoteBuddyArrivals(services.settings, game, refreshed, now);
        if (!services.settings.Sync()) {
            services.err << "tarnwick-cli: the buddies seen could not be kept in the settings\n";
        }
    }
    if (options.json) {
        // ordered_json keeps the keys in the order they are added. The keys "reason" and "note"
        // appear only when there is a text for them, while "buddies" is present in every report,
        // if need be as an empty array, so a reader can loop over it without a test.
        nlohmann::ordered_json report = {{"added", result.added},
                                         {"queried", result.refresh.queried},
                                         {"answered", result.refresh.answered},
                                         {"listed", listed},
                                         {"cancelled", result.cancelled},
                                         {"master", result.masterFailure ? "failed" : "answered"}};
        if (result.masterFailure) {
            report["reason"] = ToUtf8(*result.masterFailure);
        }
        if (result.masterNote) {
            report["note"] = ToUtf8(*result.masterNote);
        }
        nlohmann::ordered_json buddies = nlohmann::ordered_json::array();
        for (const BuddyArrival& arrival : arrivals) {
            buddies.push_back({{"buddy", ToUtf8(arrival.buddy.pattern)},
                               {"player", ToUtf8(arrival.player)},
                               {"server", ToUtf8(arrival.server)},
                               {"name", ToUtf8(arrival.serverName)}});
        }
        report["buddies"] = std::move(buddies);
        services.out << JsonText(report) << '\n';
    } else {
        // The pair of queried and total shows how far a cancelled run got, as in "queried 40 of
        // 200". The total is given only in this line and not in the JSON report.
        services.out << "added " << result.added << ", queried " << result.refresh.queried << " of "
                     << result.refresh.total << ", answered " << result.refresh.answered
                     << ", listed " << listed << (result.cancelled ? " (cancelled)" : "") << '\n';
        for (const BuddyArrival& arrival : arrivals) {
            services.out << ToTerminalText(arrival.player) << " is on "
                         << ToTerminalText(arrival.serverName) << " ("
                         << ToTerminalText(arrival.server) << ")\n";
        }
    }
    // Tested before the master's failure, so a run that was cancelled after the master gave no
    // list still exits as interrupted.
    if (result.cancelled) {
        return kExitInterrupted;
    }
    // The stored servers were refreshed and saved all the same; the line on standard error said
    // why the master gave no list.
    return result.masterFailure ? kExitFailure : 0;
}

} // namespace tarnwick::cli
