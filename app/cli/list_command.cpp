/*
 * Prints the stored servers that pass a filter built from the command line. RunListCommand reads
 * and checks the options first, then opens the game's document for reading, lays the --hide and
 * --tv choices over its show flags, sets the other filters and applies them all at once. The
 * visible servers then go to PrintServerJson or to PrintServerTable, which takes its columns from
 * ShownColumns.
 */
#include "app/cli/list_command.h"

#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/json_text.h"
#include "app/cli/server_json.h"
#include "app/cli/text_table.h"
#include "app/cli/usage_error.h"

#include <algorithm>
#include <ostream>

namespace tarnwick::cli {

namespace {

// Looks the word up by exact, case-sensitive comparison; a word not in the table is a usage error,
// so the caller always gets a real flag.
ShowFlag HiddenFlag(const std::string& name) {
    static const std::pair<const char*, ShowFlag> kNames[] = {
        {"passworded", ShowFlag::Password}, {"pb", ShowFlag::PunkBuster},
        {"nopb", ShowFlag::NoPunkBuster},   {"empty", ShowFlag::Empty},
        {"full", ShowFlag::Full},           {"botsonly", ShowFlag::BotsOnly},
    };
    for (const auto& [text, flag] : kNames) {
        if (name == text) {
            return flag;
        }
    }
    throw UsageError("--hide takes passworded, pb, nopb, empty, full or botsonly, not \"" +
                     ToTerminalText(name) + "\"");
}

// The game's shown columns in their stored order; a column never placed goes after the others.
std::vector<const ColumnDefinition*> ShownColumns(const GameDefinition& game) {
    std::vector<const ColumnDefinition*> shown;
    for (const ColumnDefinition& column : game.GetColumns()) {
        if (!column.hidden) {
            shown.push_back(&column);
        }
    }
    // Stands in as the place of a column whose order is negative. With three shown columns of
    // order 1, -1 and 0, last is 3, the sort compares 1, 3 and 0, and the third column comes
    // first, then the first, then the second. The sort is stable, so columns with equal places
    // keep the order of their definition.
    const int last = static_cast<int>(shown.size());
    std::stable_sort(shown.begin(), shown.end(), [last](const auto* a, const auto* b) {
        return (a->order < 0 ? last : a->order) < (b->order < 0 ? last : b->order);
    });
    return shown;
}

} // namespace

void PrintServerTable(const GameDefinition& game, const std::vector<GameServer*>& servers,
                      std::ostream& out) {
    const std::vector<const ColumnDefinition*> columns = ShownColumns(game);
    // One row more than there are servers: row 0 holds the titles and server r goes to row r + 1.
    // Both loops walk the same columns, which keeps each cell under its title.
    std::vector<std::vector<std::string>> rows(servers.size() + 1);
    for (const ColumnDefinition* column : columns) {
        rows[0].push_back(column->title);
    }
    for (std::size_t r = 0; r < servers.size(); ++r) {
        for (const ColumnDefinition* column : columns) {
            // Made fit for the terminal before it is cut, so the cut works on the text that will
            // be printed.
            rows[r + 1].push_back(CutText(ToTerminalText(servers[r]->info.Get(column->key, ""))));
        }
    }
    PrintTable(rows, out);
}

void PrintServerJson(const std::vector<GameServer*>& servers, std::ostream& out) {
    out << "[";
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // The separator goes before each object, so no comma follows the last one. No servers give
        // "[]", while two give "[", the two objects on lines of their own with a comma between,
        // and "]".
        out << (i == 0 ? "\n" : ",\n") << JsonText(ServerToJson(*servers[i]), -1);
    }
    out << (servers.empty() ? "]\n" : "\n]\n");
}

int RunListCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    std::vector<ShowFlag> hidden;
    bool tv = false;
    InfoMap conditions;
    std::string version;
    std::string group;
    // The lambda handles the options that belong to list and returns false for others, which
    // leaves them to ReadArguments; the words that are no options come back.
    const std::vector<std::string> words =
        ReadArguments(args, options, true, [&](const std::string& arg, ArgReader& reader) {
            if (arg == "--hide") {
                hidden.push_back(HiddenFlag(reader.Value(arg, "what to hide")));
            } else if (arg == "--tv") {
                tv = true;
            } else if (arg == "--where") {
                const std::string& condition = reader.Value(arg, "KEY=VALUE");
                // Splits at the first equals sign: "a=b=c" gives the key "a" and the value "b=c",
                // and "a=" gives an empty value. "=b" is refused for want of a key.
                const std::size_t equals = condition.find('=');
                if (equals == std::string::npos || equals == 0) {
                    throw UsageError("--where needs KEY=VALUE, not \"" + ToTerminalText(condition) +
                                     "\"");
                }
                conditions.SetAt(condition.substr(0, equals), condition.substr(equals + 1));
            } else if (arg == "--version") {
                version = reader.Value(arg, "a version text");
            } else if (arg == "--group") {
                group = reader.Value(arg, "a group name");
            } else {
                return false;
            }
            return true;
        });
    if (!words.empty()) {
        throw UsageError("list takes options only, not \"" + ToTerminalText(words[0]) + "\"");
    }
    const GameId game = RequireGame(options, "list");
    const auto hides = [&hidden](ShowFlag flag) {
        return std::find(hidden.begin(), hidden.end(), flag) != hidden.end();
    };
    // Checked before the document is opened. The toggles below could not honour both, as switching
    // one kind off switches the other on.
    if (hides(ShowFlag::PunkBuster) && hides(ShowFlag::NoPunkBuster)) {
        throw UsageError("--hide pb with --hide nopb would hide every server");
    }

    DocumentRun run(services, game, options.dataFolder, {}, ListUse::Read);
    CServerBrowserDoc& document = run.Document();
    ShowFlags flags = document.GetShowFlags();
    // As the window's toggles do: hiding one kind of PunkBuster server shows the other kind.
    for (ShowFlag flag : hidden) {
        // Toggled only while it is on; otherwise a repeated --hide empty, or one for a flag
        // already off, would show those servers again.
        if (flags.Get(flag)) {
            flags.Toggle(flag);
        }
    }
    // --tv can only switch this on; without it the stored choice stands.
    flags.tv = flags.tv || tv;
    document.SetShowFlags(flags);
    document.SetFilterConditions(std::move(conditions));
    document.SetProtocolFilter(version);
    document.SetFavouritesFilter(group);
    // Comes after all the setters and before the visible servers are read, so that the list
    // reflects every condition.
    document.ApplyFilter();

    // These pointers come from the document in run, which stays alive until the printing is done.
    const std::vector<GameServer*>& visible = document.GetVisibleServers();
    if (options.json) {
        PrintServerJson(visible, services.out);
    } else {
        PrintServerTable(*document.GetCurrentGame(), visible, services.out);
    }
    return 0;
}

} // namespace tarnwick::cli
