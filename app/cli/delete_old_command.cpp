/*
 * Deletes the old servers from one game's list; which ones count as old is decided by the
 * document.
 */
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/list_commands.h"
#include "app/cli/usage_error.h"

#include <ostream>

namespace tarnwick::cli {

int RunDeleteOldCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    if (!ReadArguments(args, options, false).empty()) {
        throw UsageError("delete-old takes no server");
    }
    DocumentRun run(services, RequireGame(options, "delete-old"), options.dataFolder);
    const int deleted = run.Document().DeleteOldServers();
    // SaveList throws on failure, so the counts are printed only for a list that was saved.
    run.SaveList();
    services.out << "deleted " << deleted << ", listed " << run.Master().Servers().size() << '\n';
    return 0;
}

} // namespace tarnwick::cli
