#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/list_commands.h"
#include "app/cli/password_input.h"
#include "app/cli/usage_error.h"

#include <ostream>

namespace tarnwick::cli {

int RunPasswordCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    const std::vector<std::string> words = ReadArguments(args, options, false);
    const GameId game = RequireGame(options, "password");
    if (words.size() != 1) {
        throw UsageError("password needs one server's address (host:port); the password is read "
                         "from standard input");
    }
    const std::string& address = words[0];

    DocumentRun run(services, game, options.dataFolder);
    GameServer& server = run.ListedServer(address);
    std::string password =
        ReadPasswordLine(services.in, services.err, services.interactive,
                         "Password for " + ToTerminalText(address) + " (empty clears it): ");
    const bool clearing = password.empty();
    run.Document().SetServerPassword(server, std::move(password));
    run.SaveList();
    services.out << (clearing ? "password cleared for " : "password stored for ")
                 << ToTerminalText(server.GetAddressKey()) << '\n';
    return 0;
}

} // namespace tarnwick::cli
