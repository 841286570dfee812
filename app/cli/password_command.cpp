/*
 * Stores or clears the password of one listed server, reading it from standard input. The server
 * is looked up and the password store checked before the prompt, so a run without a store ends
 * before anything is typed. The new password goes to the document first and the list is saved
 * after it, with the confirmation printed last.
 */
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
    // Refers into words, which is const and lives to the end of the function, so the prompt below
    // can still use it.
    const std::string& address = words[0];

    DocumentRun run(services, game, options.dataFolder);
    GameServer& server = run.ListedServer(address);
    // A password typed now would last only until this command ends, and saving the list would
    // drop one the list file still holds from an older version.
    if (!run.Document().ArePasswordsKept()) {
        throw CommandFailure("no Secret Service (such as GNOME Keyring or KWallet) runs, so no "
                             "password can be kept; nothing was changed");
    }
    std::string password =
        ReadPasswordLine(services.in, services.err, services.interactive,
                         "Password for " + ToTerminalText(address) + " (empty clears it): ");
    // Taken before the move below, after which the string's content can no longer be relied on to
    // choose the message.
    const bool clearing = password.empty();
    run.Document().SetServerPassword(server, std::move(password));
    run.SaveList();
    services.out << (clearing ? "password cleared for " : "password stored for ")
                 << ToTerminalText(server.GetAddressKey()) << '\n';
    return 0;
}

} // namespace tarnwick::cli
