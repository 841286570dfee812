/*
 * Adds listed servers to a favourites group of one game, or takes them out, then saves the game's
 * list.
 */
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/list_commands.h"
#include "app/cli/usage_error.h"

#include <ostream>

namespace tarnwick::cli {

int RunFavouriteCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    const std::vector<std::string> words = ReadArguments(args, options, false);
    const GameId game = RequireGame(options, "favourite");
    if (words.size() < 3 || (words[0] != "add" && words[0] != "remove")) {
        throw UsageError("favourite needs add or remove, a group name and one or more addresses");
    }
    const bool add = words[0] == "add";
    const std::string group = ToLowerAscii(words[1]);
    if (group.empty()) {
        throw UsageError("favourite needs a group name that is not empty");
    }

    DocumentRun run(services, game, options.dataFolder);
    // All addresses are resolved before the group changes, so one that is malformed or not listed
    // ends the command with nothing changed. An address given twice is held, and counted in the
    // final message, twice.
    std::vector<GameServer*> servers;
    for (std::size_t i = 2; i < words.size(); ++i) {
        servers.push_back(&run.ListedServer(words[i]));
    }
    CServerBrowserDoc& document = run.Document();
    if (add) {
        document.AddToFavourites(servers, group);
    } else {
        // RemoveFromFavourites takes no group, so the group is set as the document's favourites
        // filter and applied first.
        document.SetFavouritesFilter(group);
        document.ApplyFilter();
        document.RemoveFromFavourites(servers);
    }
    run.SaveList();
    services.out << (add ? "added " : "removed ") << servers.size() << (add ? " to " : " from ")
                 << ToTerminalText(group) << '\n';
    return 0;
}

} // namespace tarnwick::cli
