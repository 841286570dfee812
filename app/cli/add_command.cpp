/*
 * Adds one server to a game's list from the command line. The address is split and resolved before
 * DocumentRun opens the list, so a mistyped or unresolvable host ends the command without touching
 * it. The document then does the adding, and the result line is printed only after SaveList has
 * returned.
 */
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/interrupt.h"
#include "app/cli/list_commands.h"
#include "app/cli/usage_error.h"
#include "core/transport/address_text.h"
#include "core/transport/resolve_address.h"

#include <charconv>
#include <ostream>

namespace tarnwick::cli {

namespace {

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT (port 1 to 65535); port 0 when none is given.
std::pair<std::string, int> HostAndPort(const std::string& text) {
    const std::optional<HostPortText> split = SplitHostPort(text);
    // Stays 0 when no port is given; since a typed 0 is refused below, the caller can read 0 as
    // "none given".
    int value = 0;
    bool usable = split && !split->host.empty();
    if (usable && split->port) {
        const std::string_view port = *split->port;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The whole text must be a number: "27960x" stops short of the end, "70000" parses but is
        // out of range, and an empty port makes from_chars report an error.
        usable = error == std::errc() && end == port.data() + port.size() && value >= 1 &&
                 value <= 65535;
    }
    if (!usable) {
        throw UsageError("malformed address \"" + ToTerminalText(text) +
                         "\": expected host, host:port or [IPv6 address]:port with a port "
                         "from 1 to 65535");
    }
    return {std::string(split->host), value};
}

} // namespace

int RunAddCommand(const std::vector<std::string>& args, CliServices& services) {
    GameOptions options;
    std::string group;
    bool yes = false;
    const std::vector<std::string> words =
        ReadArguments(args, options, false, [&](const std::string& arg, ArgReader& reader) {
            if (arg == "--group") {
                group = reader.Value(arg, "a group name");
            } else if (arg == "--yes") {
                yes = true;
            } else {
                // Returning false lets ReadArguments refuse an unknown option, or keep the text as
                // a word if it has no leading "--".
                return false;
            }
            return true;
        });
    const GameId game = RequireGame(options, "add");
    if (words.size() != 1) {
        throw UsageError("add needs one server: HOST or HOST:PORT");
    }
    const auto [host, port] = HostAndPort(words[0]);
    const std::optional<std::string> resolved = ResolveAddress(host);
    if (!resolved) {
        throw CommandFailure("cannot resolve " + ToTerminalText(host));
    }

    // Before any thread starts: Ctrl-C then cancels the queries like Cancel.
    const InterruptCatcher catcher;
    // Declared after the catcher, so it is destroyed first and the catcher outlives the document.
    DocumentRun run(services, game, options.dataFolder);
    if (yes) {
        run.Host().AnswerWithoutAsking(true);
    }
    const AddServerResult result = run.Document().AddServer(*resolved, port, group);
    if (result.outcome == AddServerOutcome::Declined ||
        result.outcome == AddServerOutcome::Failed) {
        return kExitFailure;
    }
    // Reached for AlreadyListed too, so the list is saved even when the server was there before.
    run.SaveList();
    const GameServer& server = *result.server;
    services.out << ToTerminalText(server.GetAddressKey())
                 << (result.outcome == AddServerOutcome::AlreadyListed ? " was listed already"
                                                                       : " added");
    if (server.ping != GameServer::kNoReply) {
        services.out << "  " << server.ping << " ms  " << ToTerminalText(server.GetName());
    }
    services.out << '\n';
    return 0;
}

} // namespace tarnwick::cli
