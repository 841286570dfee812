/*
 * Queries the servers named in the arguments or on standard input and prints one line or one JSON
 * object for each. ParseOptions reads the whole input first, so a single malformed address ends
 * the command with nothing queried. RunQuery then keeps the records in one vector, hands the
 * refresh engine plain pointers to them in another, and writes the results once the engine has
 * returned, in the order the addresses were given. The exit status tells whether all of them
 * answered.
 */
#include "app/cli/query_command.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/game_option.h"
#include "app/cli/json_array_writer.h"
#include "app/cli/json_text.h"
#include "app/cli/server_json.h"
#include "app/cli/usage_error.h"
#include "core/country/country_lookup.h"
#include "core/document/query_settings.h"
#include "core/servers/create_server.h"
#include "core/transport/icmp_pinger.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tarnwick::cli {

namespace {

struct QueryOptions {
    GameId game = GAME_QUAKE3;
    bool json = false;
    bool icmp = false;
    std::vector<Address> addresses;
};

// Serves both the arguments and the lines of standard input. Duplicates are kept, so an address
// given twice gets two records and two entries in the output.
void AddAddress(std::string_view text, std::vector<Address>& addresses) {
    const std::optional<Address> address = ParseAddress(text);
    if (!address) {
        throw UsageError("malformed address \"" + ToTerminalText(text) +
                         "\": expected host:port with a port from 1 to 65535");
    }
    addresses.push_back(*address);
}

QueryOptions ParseOptions(const std::vector<std::string>& args, std::istream& in) {
    QueryOptions options;
    // Kept apart from options.game, whose initial value is a real game and so cannot show that
    // --game was missing.
    bool haveGame = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--game") {
            // Steps on to the value, so that the loop does not take the game name for an address.
            // When --game is the last argument, i now equals the size and there is no value to
            // read.
            if (++i == args.size()) {
                throw UsageError("--game needs a game name: " + GameNameList());
            }
            options.game = ParseGameOption(args[i]);
            haveGame = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--icmp") {
            options.icmp = true;
        } else if (arg == "-") {
            // Reads one address a line up to the end of the input, skipping empty lines and
            // dropping the carriage return of CRLF files. Addresses given after the "-" follow
            // those read here, and a second "-" finds the input used up and adds nothing.
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                if (!line.empty()) {
                    AddAddress(line, options.addresses);
                }
            }
        } else if (arg.starts_with("--")) {
            // Only two dashes make an option; a word such as "-x" goes on to be parsed as an
            // address.
            throw UsageError("unknown option " + ToTerminalText(arg));
        } else {
            AddAddress(arg, options.addresses);
        }
    }
    if (!haveGame) {
        throw UsageError("query needs --game GAME, one of: " + GameNameList());
    }
    if (options.addresses.empty()) {
        throw UsageError("query needs at least one address (host:port, or - to read them)");
    }
    return options;
}

std::string OutcomeText(const GameServer& server) {
    switch (server.LastOutcome()) {
    case QueryOutcome::CannotResolve:
        return "cannot resolve";
    case QueryOutcome::ConnectFailed:
        return "cannot connect";
    case QueryOutcome::SendFailed:
        return "cannot send";
    case QueryOutcome::WrongHeader:
        return "wrong reply";
    case QueryOutcome::NotQueried:
    case QueryOutcome::NoReply:
    case QueryOutcome::Answered:
        break;
    }
    return "no reply";
}

void PrintLine(const GameServer& server, std::ostream& out) {
    // Padded to the width of the longest dotted address and port, never cut.
    std::string address = ToTerminalText(server.GetAddressKey());
    // The max keeps resize from shortening the text: a 13-character address gets 8 blanks, while a
    // 30-character one stays whole and pushes its line to the right.
    address.resize(std::max<std::size_t>(address.size(), 21), ' ');
    out << address;
    if (server.LastOutcome() != QueryOutcome::Answered) {
        out << "  " << OutcomeText(server) << '\n';
        return;
    }
    // Room for any int: at most 11 characters with the sign, 3 for " ms" and the closing null make
    // 15.
    char ping[16];
    std::snprintf(ping, sizeof ping, "%5d ms", server.ping);
    out << ping << "  " << ToTerminalText(server.GetName()) << "  "
        << ToTerminalText(server.GetMap()) << "  " << ToTerminalText(server.GetGameType()) << "  "
        << ToTerminalText(server.info.Get("players", "")) << '\n';
}

} // namespace

int RunQuery(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, const CountryLookup& countries, const SettingsStore& settings) {
    const QueryOptions options = ParseOptions(args, in);

    // This vector owns the records and queue only borrows them. Each record is a heap object of
    // its own, so the pointers in queue do not depend on where the vector keeps its elements.
    std::vector<std::unique_ptr<GameServer>> servers;
    std::vector<GameServer*> queue;
    servers.reserve(options.addresses.size());
    queue.reserve(options.addresses.size());
    for (const Address& address : options.addresses) {
        servers.push_back(CreateServer(options.game, address.host, address.port,
                                       countries.CountryOf(address.host)));
        queue.push_back(servers.back().get());
    }
    IcmpPinger pinger;
    pinger.SetEnabled(options.icmp);
    // Only a warning: the run goes on, and the exit status does not depend on it.
    if (options.icmp && !pinger.IsLoaded()) {
        err << "tarnwick-cli: ICMP echo is not available to this user; pings are UDP round "
               "trips\n";
    }
    // The mode comes from the browser's settings; whether to ping with ICMP from the command.
    QuerySettings mode = ReadQuerySettings(settings);
    mode.useICMPPing = options.icmp;
    // Receives the pinger's address, so the pinger has to outlive the RunRefresh call below.
    const RefreshSettings refresh = MakeRefreshSettings(mode, &pinger);
    RefreshProgress progress;
    const RefreshStats stats = RunRefresh(queue, refresh, progress);
    // A failure of the engine itself ends the command without any line for a server, and it shares
    // its status with a run in which some stayed silent.
    if (stats.failure) {
        err << "tarnwick-cli: " << stats.failure->Describe() << '\n';
        return kExitSomeSilent;
    }

    bool allAnswered = true;
    JsonArrayWriter array(out);
    for (auto& server : servers) {
        // Turns false at the first server without an answer and stays false; the servers after it
        // are still printed.
        allAnswered = allAnswered && server->LastOutcome() == QueryOutcome::Answered;
        if (options.json) {
            array.Add(ServerToJson(*server));
        } else {
            PrintLine(*server, out);
        }
        server.reset(); // written out: its memory can go
    }
    if (options.json) {
        array.Finish();
    }
    return allAnswered ? kExitAllAnswered : kExitSomeSilent;
}

} // namespace tarnwick::cli
