/*
 * Ranks the stored servers for joining and prints them as a JSON array or a table. The document
 * applies its filter, RankServers orders what is left visible, and --count then cuts the tail.
 * Both forms of output read the same ranked entries, and an empty ranking ends in a message on the
 * error stream and a failing status.
 */
#include "app/cli/best_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/json_text.h"
#include "app/cli/text_table.h"
#include "app/cli/usage_error.h"
#include "core/document/best_server.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

namespace {

// Zero is refused because the caller uses 0 for "all". The text must be a number to its end: "5"
// gives 5, while "5x", "-1" and a number too large for size_t are usage errors.
std::size_t CountValue(const std::string& text) {
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count == 0) {
        throw UsageError("--count takes a whole number from 1, not \"" + ToTerminalText(text) +
                         "\"");
    }
    return count;
}

} // namespace

int RunBestCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    std::size_t count = 0; // all
    const std::vector<std::string> words =
        ReadArguments(args, options, true, [&count](const std::string& arg, ArgReader& reader) {
            if (arg != "--count") {
                return false;
            }
            count = CountValue(reader.Value(arg, "a number of servers"));
            return true;
        });
    if (!words.empty()) {
        throw UsageError("best takes options only, not \"" + ToTerminalText(words[0]) + "\"");
    }
    const GameId game = RequireGame(options, "best");

    // ListUse::Read makes DocumentRun refuse an unreadable list file and skip the check for a
    // writable one, as nothing is saved here.
    DocumentRun run(services, game, options.dataFolder, {}, ListUse::Read);
    CServerBrowserDoc& document = run.Document();
    // The visible servers are read from the document below, so the filter has to be applied first.
    document.ApplyFilter();
    std::vector<RankedServer> ranked =
        RankServers(document.GetVisibleServers(), *document.GetCurrentGame());
    if (count > 0 && ranked.size() > count) {
        ranked.resize(count);
    }

    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const RankedServer& entry : ranked) {
            const ServerStanding& standing = entry.standing;
            // A negative result is written as null rather than as a number of slots.
            const int free = FreeSlotsOf(standing);
            list.push_back({{"server", ToUtf8(standing.addressKey)},
                            {"name", ToUtf8(standing.name)},
                            {"ping", standing.ping},
                            {"loss", standing.loss},
                            {"humans", standing.humans},
                            {"bots", standing.bots},
                            {"free_slots", free >= 0 ? nlohmann::ordered_json(free) : nullptr},
                            {"reasons", BestReasons(standing)}});
        }
        services.out << JsonText(list) << '\n';
    } else if (!ranked.empty()) {
        std::vector<std::vector<std::string>> rows = {{"Rank", "Address", "Name", "Why"}};
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            const ServerStanding& standing = ranked[i].standing;
            rows.push_back({std::to_string(i + 1), CutText(ToTerminalText(standing.addressKey)),
                            CutText(ToTerminalText(standing.name)), BestReasons(standing)});
        }
        PrintTable(rows, services.out);
    }
    // With --json the empty array has been printed by now, so a program reading the output still
    // gets valid JSON.
    if (ranked.empty()) {
        services.err << "tarnwick-cli: no listed server can be joined now (refresh the list, or "
                        "show more servers)\n";
        return kExitFailure;
    }
    return 0;
}

} // namespace tarnwick::cli
