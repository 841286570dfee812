/*
 * Sends one command to a server's remote console and turns the reply into output and an exit
 * status. The options, the game's console family, the command text and the host name are checked
 * in that order before the password is fetched, so a mistake among them is reported without asking
 * for one. After the request is sent, RunRcon waits for a reply, writes console output to out and
 * turns the other outcomes into exceptions: UsageError for wrong input, CommandFailure for what
 * failed on the way.
 */
#include "app/cli/rcon_command.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/game_option.h"
#include "app/cli/password_input.h"
#include "app/cli/usage_error.h"
#include "core/rcon/rcon_target.h"
#include "core/secrets/rcon_password_store.h"
#include "core/transport/address_text.h"

#include <istream>
#include <optional>
#include <ostream>

namespace tarnwick::cli {

namespace {

struct RconOptions {
    GameId game = GAME_QUAKE3;
    bool passwordFromStdin = false;
    Address address;
    std::string command; // the words joined by blanks
};

// Options come before the address; every word after it belongs to the command, even one that
// starts with "--".
RconOptions ParseOptions(const std::vector<std::string>& args) {
    RconOptions options;
    bool haveGame = false;
    std::size_t i = 0;
    // Stops at the first word that does not start with "--" and leaves i on it, which is where the
    // address is expected.
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        const std::string& arg = args[i];
        if (arg == "--game") {
            // Looks one word ahead without moving, as i is advanced only when the value is read
            // below.
            if (i + 1 == args.size()) {
                throw UsageError("--game needs a game name");
            }
            options.game = ParseGameOption(args[++i]);
            haveGame = true;
        } else if (arg == "--password-stdin") {
            options.passwordFromStdin = true;
        } else {
            throw UsageError("unknown option " + ToTerminalText(arg) +
                             " (the password is never an argument: use --password-stdin)");
        }
    }
    if (!haveGame) {
        throw UsageError("rcon needs --game GAME, one of: " + GameNameList());
    }
    // True when the options used up all the words. An address with nothing after it passes and
    // leaves the command empty, for the request check in RunRcon to judge.
    if (i == args.size()) {
        throw UsageError("rcon needs the server's address (host:port) and a command");
    }
    const std::optional<Address> address = ParseAddress(args[i]);
    if (!address) {
        throw UsageError("malformed address \"" + ToTerminalText(args[i]) +
                         "\": expected host:port with a port from 1 to 65535");
    }
    options.address = *address;
    for (++i; i < args.size(); ++i) {
        // The first word gets no blank before it, so "say", "hello", "all" become "say hello all".
        // Blanks inside a word that the shell passed on as one argument are kept.
        options.command += (options.command.empty() ? "" : " ") + args[i];
    }
    return options;
}

// The two sources do not back each other up: with --password-stdin the store is not consulted, and
// without it nothing is read from in, even when the store has no password.
std::string PasswordFor(const RconOptions& options, const std::string& addressKey,
                        RconPasswordStore& passwords, std::istream& in, std::ostream& err,
                        bool interactive) {
    if (options.passwordFromStdin) {
        return ReadPasswordLine(in, err, interactive,
                                "Rcon password for " + ToTerminalText(addressKey) + ": ");
    }
    if (std::optional<std::string> stored = passwords.Find(options.game, addressKey)) {
        return *stored;
    }
    // Both ways end in a failure; the test only chooses the message, telling a store that does not
    // run from one without an entry for this server.
    if (!passwords.IsAvailable()) {
        throw CommandFailure("no Secret Service runs, so no rcon password is stored: give it on "
                             "standard input with --password-stdin");
    }
    throw CommandFailure("no rcon password is stored for " + ToTerminalText(addressKey) +
                         ": give it on standard input with --password-stdin");
}

// Separates request errors caused by the password from those caused by the command, because
// RunRcon reports the two with different exceptions.
bool IsAboutThePassword(RconRequestError error) {
    return error == RconRequestError::EmptyPassword ||
           error == RconRequestError::PasswordHasControls ||
           error == RconRequestError::PasswordHasBlanks;
}

} // namespace

int RunRcon(const std::vector<std::string>& args, RconPasswordStore& passwords, std::istream& in,
            std::ostream& out, std::ostream& err, bool interactive,
            const RconSession::Timing& timing) {
    const RconOptions options = ParseOptions(args);
    // The family is empty for a game without a remote console. Otherwise it takes part in building
    // the request, in the session and in cleaning the reply.
    const std::optional<RconFamily> family = RconFamilyOf(options.game);
    if (!family) {
        throw UsageError(std::string(GameInfoOf(options.game).displayName) +
                         " servers have no remote console");
    }
    // As the window keys the password: "[2001:db8::7]:27960" for an IPv6 server.
    const std::string addressKey = JoinHostPort(options.address.host, options.address.port);
    // Checked before the password is looked up or read, so that nothing is asked in vain.
    const RconRequestError commandError =
        BuildRconRequest(*family, "password", options.command).error;
    // Only the error of the request built above is used, and the request itself is dropped. Its
    // fixed password is not empty and has no blanks or control characters, so an error here is
    // about the command.
    if (commandError != RconRequestError::None) {
        throw UsageError(std::string(RconRequestErrorText(commandError)));
    }
    const RconTarget target = ResolveRconTarget(options.address.host, options.address.port);
    if (target.problem == RconTarget::Problem::Unresolved) {
        throw CommandFailure("cannot resolve " + ToTerminalText(options.address.host));
    }
    // With several candidates it is not clear which machine should get the password and the
    // command, so none is picked.
    if (target.problem == RconTarget::Problem::Ambiguous) {
        throw CommandFailure(ToTerminalText(options.address.host) +
                             " names several addresses: give the server's own address");
    }
    const std::string password = PasswordFor(options, addressKey, passwords, in, err, interactive);

    // Takes the address that has just passed the tests above, not the host name, so the check and
    // the sending concern the same machine.
    RconSession session(*family, target.address, timing);
    const RconSession::SendResult sent =
        session.Send(password, options.command, RconSession::Clock::now());
    switch (sent.status) {
    case RconSession::SendResult::Status::Sent:
        break;
    case RconSession::SendResult::Status::BadRequest:
        // The command has already passed the check with a fixed password, so an error at this
        // point is expected to come from the real one. That counts as a failed command and not as
        // wrong usage.
        if (IsAboutThePassword(sent.requestError)) {
            throw CommandFailure(std::string(RconRequestErrorText(sent.requestError)));
        }
        throw UsageError(std::string(RconRequestErrorText(sent.requestError)));
    default:
        throw CommandFailure("cannot send to " + target.address.Text());
    }

    const RconReply reply = session.WaitForReply();
    // Prepared once before the switch, since both the Output and the Refused case show it.
    const std::string text = ToTerminalMessage(PlainRconReply(reply.text, *family));
    const std::string server = target.address.Text();
    switch (reply.kind) {
    case RconReply::Kind::Output:
        out << text;
        // Ends the output with a line break without doubling one: "done" gets one, "done\n" does
        // not, and an empty reply prints nothing.
        if (!text.empty() && text.back() != '\n') {
            out << '\n';
        }
        // A shortened reply still counts as success, because the server did run the command. The
        // note goes to err, so out holds nothing but the server's text.
        if (reply.cut) {
            err << "tarnwick-cli: the reply was longer than " << RconSession::kMaxReplyBytes / 1024
                << " KiB; the rest was dropped\n";
        }
        return 0;
    case RconReply::Kind::WrongPassword:
        throw CommandFailure(server + " refused the rcon password");
    case RconReply::Kind::Refused:
        throw CommandFailure(server + " refused the command: " + ToTerminalText(text));
    // Leaves the switch for the throw at the end, so a missing answer never returns a status.
    case RconReply::Kind::NoAnswer:
        break;
    }
    // The cast drops fractions of a second: a wait of 2500 ms is reported as 2 s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timing.answerWait);
    throw CommandFailure("no answer from " + server + " within " + std::to_string(seconds.count()) +
                         " s");
}

} // namespace tarnwick::cli
