#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/interrupt.h"
#include "app/cli/list_commands.h"
#include "app/cli/usage_error.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tarnwick::cli {

int RunImportCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    const std::vector<std::string> words = ReadArguments(args, options, false);
    const GameId game = RequireGame(options, "import");
    if (words.size() != 1) {
        throw UsageError("import reads one file (one host:port a line)");
    }
    const std::string& file = words[0];

    // Before any thread starts: Ctrl-C then cancels the queries like Cancel.
    const InterruptCatcher catcher;
    DocumentRun run(services, game, options.dataFolder);
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        char message[512];
        std::snprintf(message, sizeof message, "Unable to open %s to import servers",
                      std::filesystem::path(file).filename().string().c_str());
        run.Host().ShowMessage(message, "", MessageKind::Error);
        return kExitFailure;
    }
    // Line by line, each followed by "\n", so a last line without its end still counts.
    std::string text;
    for (std::string line; std::getline(stream, line);) {
        text += line;
        text += '\n';
    }
    if (run.Document().ImportServers(text) < 1) {
        return kExitFailure;
    }
    // Cancelled queries leave the imported servers listed, as in the window; the status still
    // says the work was cut short.
    run.SaveList();
    return InterruptCatcher::Caught() ? kExitInterrupted : 0;
}

} // namespace tarnwick::cli
