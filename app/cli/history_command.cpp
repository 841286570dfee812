/*
 * Lists the servers recorded as played for one game, as a table or as JSON. It loads the history
 * from the data folder directly and opens no document, so the game's server list plays no part.
 */
#include "app/cli/history_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/json_text.h"
#include "app/cli/text_table.h"
#include "app/cli/usage_error.h"
#include "core/history/history_file.h"
#include "core/history/last_played_text.h"
#include "platform/paths/data_folder.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

int RunHistory(const std::vector<std::string>& args, MessageSink& messages, std::ostream& out) {
    GameOptions options;
    if (!ReadArguments(args, options, true).empty()) {
        throw UsageError("history takes no addresses");
    }
    const GameId game = RequireGame(options, "history");
    const HistoryLoad load = LoadHistory(DataFolder(options.dataFolder), &messages);
    const std::vector<PlayRecord> played = load.history.OfGame(game);
    // Taken once, so that all rows measure their age from the same moment.
    const std::int64_t now = PlayTimeNow();

    // An empty history prints nothing in text form, not even the heading row, while JSON gives an
    // empty array.
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const PlayRecord& record : played) {
            list.push_back({{"game", GameInfoOf(record.game).shortName},
                            {"server", ToUtf8(record.AddressKey())},
                            {"name", ToUtf8(record.name)},
                            {"map", ToUtf8(record.map)},
                            {"time", UtcTimeText(record.time)},
                            {"last_played", LastPlayedText(record.time, now)}});
        }
        out << JsonText(list) << '\n';
    } else if (!played.empty()) {
        std::vector<std::vector<std::string>> rows = {{"Last played", "Address", "Name", "Map"}};
        for (const PlayRecord& record : played) {
            // Text is made fit for the terminal first and cut second, so the cut works on what is
            // shown.
            rows.push_back(
                {LastPlayedText(record.time, now), CutText(ToTerminalText(record.AddressKey())),
                 CutText(ToTerminalText(record.name)), CutText(ToTerminalText(record.map))});
        }
        PrintTable(rows, out);
    }
    // Having played nothing is not a failure; only a record that could not be read gives 1.
    return load.unreadable ? kExitFailure : 0;
}

} // namespace tarnwick::cli
