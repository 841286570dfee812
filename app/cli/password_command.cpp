#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/list_commands.h"
#include "app/cli/usage_error.h"

#include <istream>
#include <ostream>
#include <termios.h>
#include <unistd.h>

namespace tarnwick::cli {

namespace {

// Keeps what is typed from showing while it lives (standard input being a terminal).
class HiddenInput {
public:
    HiddenInput() {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            hidden_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~HiddenInput() {
        if (hidden_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios saved_{};
    bool hidden_ = false;
};

} // namespace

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
    // A password typed now would last only until this command ends, and saving the list would
    // drop one the list file still holds from an older version.
    if (!run.Document().ArePasswordsKept()) {
        throw CommandFailure("no Secret Service (such as GNOME Keyring or KWallet) runs, so no "
                             "password can be kept; nothing was changed");
    }
    // Never from the command line, where other users can read it.
    std::string password;
    if (services.interactive) {
        services.err << "Password for " << ToTerminalText(address)
                     << " (empty clears it): " << std::flush;
        const HiddenInput hidden;
        std::getline(services.in, password);
        services.err << '\n';
    } else {
        std::getline(services.in, password);
    }
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    const bool clearing = password.empty();
    run.Document().SetServerPassword(server, std::move(password));
    run.SaveList();
    services.out << (clearing ? "password cleared for " : "password stored for ")
                 << ToTerminalText(server.GetAddressKey()) << '\n';
    return 0;
}

} // namespace tarnwick::cli
