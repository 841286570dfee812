/*
 * Prints the recorded ping and player points of one server, as a JSON array or a table, from the
 * history file that goes with the game's list. The typed address is parsed and joined again to
 * form the key for the lookup. Output is written before the status is decided, so a JSON reader
 * gets an array, if need be an empty one, even when the command then returns a failure.
 */
#include "app/cli/ping_history_command.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/json_text.h"
#include "app/cli/text_table.h"
#include "app/cli/usage_error.h"
#include "core/history/last_played_text.h"
#include "core/history/ping_history_file.h"
#include "core/masters/create_master.h"
#include "core/servers/game_server.h"
#include "core/transport/address_text.h"
#include "platform/paths/data_folder.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

int RunPingHistory(const std::vector<std::string>& args, MessageSink& messages, std::ostream& out,
                   std::ostream& err) {
    GameOptions options;
    const std::vector<std::string> words = ReadArguments(args, options, true);
    const GameId game = RequireGame(options, "ping-history");
    if (words.size() != 1) {
        throw UsageError("ping-history takes one server address");
    }
    const std::optional<Address> address = ParseAddress(words[0]);
    if (!address) {
        throw UsageError("\"" + ToTerminalText(words[0]) + "\" is not host:port");
    }
    // Rebuilt from the parsed host and port instead of taken from the argument, so the lookup uses
    // the form that JoinHostPort gives.
    const std::string key = JoinHostPort(address->host, address->port);
    // The master is made only to ask for its list file name, from which the history path is
    // formed. It is gone at the end of this statement, so the name is kept in a string of its own.
    const std::string listFile = CreateMaster(game, nullptr, nullptr)->GetListFileName();
    const PingHistoryLoad load =
        LoadPingHistory(PingHistoryPath(DataFolder(options.dataFolder), listFile), &messages);
    const std::vector<PingPoint>& points = load.history.Of(key);

    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const PingPoint& point : points) {
            // A ping of kNoReply or more marks a missing answer and is no time in milliseconds, so
            // it becomes null in JSON and "-" in the table.
            const bool silent = point.ping >= GameServer::kNoReply;
            // JSON strings must be UTF-8, which a map name reported by a server need not be, hence
            // ToUtf8 here and ToTerminalText for the table.
            list.push_back(
                {{"time", UtcTimeText(point.time)},
                 {"ping", silent ? nlohmann::ordered_json() : nlohmann::ordered_json(point.ping)},
                 {"loss", point.lossPercent},
                 {"humans", point.humans},
                 {"bots", point.bots},
                 {"map", ToUtf8(point.map)}});
        }
        out << JsonText(list) << '\n';
    } else if (!points.empty()) {
        std::vector<std::vector<std::string>> rows = {
            {"Time", "Ping", "Loss", "Humans", "Bots", "Map"}};
        for (const PingPoint& point : points) {
            const bool silent = point.ping >= GameServer::kNoReply;
            rows.push_back({UtcTimeText(point.time),
                            silent ? "-" : std::to_string(point.ping) + " ms",
                            std::to_string(point.lossPercent) + " %", std::to_string(point.humans),
                            std::to_string(point.bots), CutText(ToTerminalText(point.map))});
        }
        PrintTable(rows, out);
    }
    // Tested before the empty case, because telling the user that there is no history yet would be
    // wrong when the file could not be read.
    if (load.unreadable) {
        return kExitFailure;
    }
    if (points.empty()) {
        // Goes to err, so that with --json the empty array already written to out stays valid JSON
        // by itself.
        err << "tarnwick-cli: no ping history of " << ToTerminalText(key)
            << " yet (a refresh that queries it adds the first point)\n";
        return kExitFailure;
    }
    return 0;
}

} // namespace tarnwick::cli
