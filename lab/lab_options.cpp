/*
 * Turns the command line into a LabOptions, or throws LabUsageError with a message for the user.
 * ParseLabOptions walks the arguments once and checks each value by itself as it is read. Rules
 * that join several options wait until the walk is over, so the options may come in any order, and
 * a repeated one keeps its last value. A negative masterPort means that no master was asked for,
 * and the later master checks depend on that.
 */
#include "lab/lab_options.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>
#include <optional>

namespace tarnwick::lab {
namespace {

template <typename T>
T Number(std::string_view option, std::string_view text, T lo, T hi) {
    // from_chars accepts neither leading blanks nor a plus sign, and reports a value too large for
    // T as an error. It stops quietly at the first foreign character, so comparing end with the
    // end of the text is what refuses "12x".
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lo ||
        value > hi) {
        throw LabUsageError("option " + std::string(option) + " wants a whole number from " +
                            std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" +
                            std::string(text) + "\"");
    }
    return value;
}

bool IsNumericAddress(const std::string& host) {
    in6_addr v6{};
    in_addr v4{};
    // Only the results count; the parsed addresses are dropped. inet_pton does no lookup, so a
    // name such as "localhost" is refused.
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// What every game's servers can read as a password: printable, no blanks, no quotes.
bool IsRconWord(std::string_view word) {
    // The first test drops blanks and control characters, and where char is signed also every byte
    // above 0x7F, since those are negative.
    return !word.empty() && std::all_of(word.begin(), word.end(),
                                        [](char c) { return c > ' ' && c != '"' && c != 0x7F; });
}

} // namespace

std::string_view LabUsage() {
    // The defaults quoted here are plain text, not taken from LabOptions, so a changed default has
    // to be changed here as well.
    return "usage: tarnwick-lab --game GAME [--servers N] [--silent PERCENT] [--broken PERCENT]\n"
           "                    [--delay MS] [--seed N] [--host ADDR] [--port FIRST_PORT]\n"
           "                    [--addresses FILE] [--master-port PORT]\n"
           "                    [--master-style eot|dpmaster]\n"
           "                    [--master-broken silent|foreign|nothing|error|404|flood]\n"
           "                    [--latency MS] [--jitter MS] [--loss PERCENT]\n"
           "                    [--spread MS] [--spike-every N] [--spike MS]\n"
           "                    [--rcon-password WORD] [--players-script FILE]\n"
           "Simulates N game servers (default 100) of GAME (quake3, et, warsow, doom3, prey,\n"
           "quake4, etqw) on ADDR\n"
           "(default 127.0.0.1), ports FIRST_PORT (default 27960) upwards, 0 for free ports.\n"
           "--silent and --broken give the shares of silent and misbehaving servers\n"
           "(slow, wrong header, truncated, empty, oversized); --delay is the slow servers'\n"
           "delay (default 800 ms). FILE receives one host:port line per server once all are\n"
           "bound. --master-port starts the game's master on PORT (0: a free port) listing the\n"
           "servers: a UDP master, for etqw an HTTP list server (POST /ipgetter/).\n"
           "--master-style is how a quake3, et or warsow master splits its answer (default\n"
           "dpmaster: only the last datagram ends in EOT; eot: EOT after each, EOF at the\n"
           "end). --master-broken makes the master silent, send a foreign datagram first (etqw:\n"
           "no status line), list nothing, (etqw only) answer \"error: busy\" or 404, or\n"
           "flood: follow the list with made-up servers for two minutes (etqw: a body without\n"
           "a length that goes on for 48 MiB).\n"
           "--latency holds back every UDP reply by MS, --jitter by 0 to MS more, and --loss\n"
           "drops that share of the UDP requests; the draws are the same for the same --seed.\n"
           "--spread gives each server a latency of its own, 0 to MS more, drawn from the\n"
           "seed; --spike-every holds back the answer to every N-th request of each server by\n"
           "the --spike (default 300 ms) more.\n"
           "Every server but the silent ones answers rcon (the game's remote console); its\n"
           "password is drawn from the seed, or WORD for all with --rcon-password.\n"
           "--players-script changes servers' human players over time: each line of FILE is\n"
           "\"SECONDS SERVER HUMANS\" (SERVER 0 is the first; HUMANS -1 the generated players).\n"
           "Runs until SIGINT or SIGTERM.\n";
}

LabOptions ParseLabOptions(std::span<const std::string_view> args) {
    LabOptions options;
    // These two remember that an option was given, which its value cannot show: a style equal to
    // the default must still be refused when there is no master.
    bool haveGame = false;
    bool haveStyle = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Splits at the first "=" only, so "--rcon-password=a=b" gives the value "a=b". Arguments
        // without the leading dashes are left whole.
        if (const auto eq = name.find('=');
            name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // The walk goes on after a help request, so a bad option elsewhere on the line still
        // throws.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // Takes the text after "=" or else the next argument, moving i past it, so a branch may
        // call this only once. The next argument is taken whatever it looks like: in "--host
        // --port" the host becomes "--port", which the address check then refuses.
        const auto value = [&]() -> std::string_view {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw LabUsageError("option " + std::string(name) + " needs a value");
            }
            return args[++i];
        };
        if (name == "--game") {
            const std::string_view text = value();
            const auto game = LabGameFromName(text);
            if (!game) {
                throw LabUsageError("unknown game \"" + std::string(text) + "\": use one of " +
                                    std::string(LabGameNameList()));
            }
            options.game = *game;
            haveGame = true;
        } else if (name == "--servers") {
            options.servers = Number(name, value(), 1, 65535);
        } else if (name == "--silent") {
            options.silentPercent = Number(name, value(), 0, 100);
        } else if (name == "--broken") {
            options.brokenPercent = Number(name, value(), 0, 100);
        } else if (name == "--delay") {
            // The upper limit of 600'000 ms is ten minutes, shared by the options that take
            // milliseconds.
            options.delayMs = Number(name, value(), 0, 600'000);
        } else if (name == "--latency") {
            options.faults.latencyMs = Number(name, value(), 0, 600'000);
        } else if (name == "--jitter") {
            options.faults.jitterMs = Number(name, value(), 0, 600'000);
        } else if (name == "--loss") {
            options.faults.lossPercent = Number(name, value(), 0, 100);
        } else if (name == "--spread") {
            options.faults.spreadMs = Number(name, value(), 0, 600'000);
        } else if (name == "--spike-every") {
            options.faults.spikeEvery = Number(name, value(), 0, 1'000'000);
        } else if (name == "--spike") {
            options.faults.spikeMs = Number(name, value(), 0, 600'000);
        } else if (name == "--rcon-password") {
            options.rconPassword = std::string(value());
            if (!IsRconWord(options.rconPassword)) {
                throw LabUsageError("option --rcon-password wants a word of printable "
                                    "characters without blanks or quotes");
            }
        } else if (name == "--seed") {
            // The type is spelled out because the bounds 0 and UINT64_MAX have different types,
            // from which T could not be deduced.
            options.seed = Number<std::uint64_t>(name, value(), 0, UINT64_MAX);
        } else if (name == "--host") {
            options.host = std::string(value());
            if (!IsNumericAddress(options.host)) {
                throw LabUsageError("option --host wants a numeric IPv4 or IPv6 address, not \"" +
                                    options.host + "\"");
            }
        } else if (name == "--port") {
            options.firstPort = Number(name, value(), 0, 65535);
        } else if (name == "--players-script") {
            options.playersScript = std::string(value());
            // An empty name comes from "--players-script=" or from an empty argument; a missing
            // argument has already thrown in value().
            if (options.playersScript.empty()) {
                throw LabUsageError("option --players-script needs a file name");
            }
        } else if (name == "--addresses") {
            options.addressesFile = std::string(value());
            if (options.addressesFile.empty()) {
                throw LabUsageError("option --addresses needs a file name");
            }
        } else if (name == "--master-port") {
            // 0 is a real request here, for a free port, so it cannot also stand for "no master".
            options.masterPort = Number(name, value(), 0, 65535);
        } else if (name == "--master-style") {
            const std::string_view text = value();
            const auto style = MasterStyleFromName(text);
            if (!style) {
                throw LabUsageError("unknown master style \"" + std::string(text) +
                                    "\": use eot or dpmaster");
            }
            options.masterStyle = *style;
            haveStyle = true;
        } else if (name == "--master-broken") {
            const std::string_view text = value();
            const auto behaviour = MasterBehaviourFromName(text);
            // Normal is refused even if the lookup knows a name for it, because this option is for
            // misbehaviour only.
            if (!behaviour || *behaviour == MasterBehaviour::Normal) {
                throw LabUsageError("unknown master misbehaviour \"" + std::string(text) +
                                    "\": use silent, foreign, nothing, error, 404 or flood");
            }
            options.masterBehaviour = *behaviour;
        } else {
            // i has not moved in this branch, so args[i] is still the unknown option and the
            // message shows it as typed, with any "=value" part.
            throw LabUsageError("unknown option \"" + std::string(args[i]) +
                                "\" (see tarnwick-lab --help)");
        }
    }
    // Copied after the loop, so that the faults get the final seed wherever --seed stood on the
    // line.
    options.faults.seed = options.seed;
    // Help returns before the joint rules, so it works without --game.
    if (options.help) {
        return options;
    }
    if (!haveGame) {
        throw LabUsageError("option --game is required: use one of " +
                            std::string(LabGameNameList()));
    }
    // Both are shares of the same servers: 60 and 40 pass, 60 and 41 do not.
    if (options.silentPercent + options.brokenPercent > 100) {
        throw LabUsageError("--silent and --broken add up to more than 100 percent");
    }
    // The last port used is firstPort + servers - 1: from 65000, 536 servers end exactly at 65535
    // and 537 are refused. With port 0 there is no range to overrun.
    if (options.firstPort != 0 && options.firstPort + options.servers - 1 > 65535) {
        throw LabUsageError("ports " + std::to_string(options.firstPort) +
                            " and up leave room for " + std::to_string(65536 - options.firstPort) +
                            " servers, not " + std::to_string(options.servers));
    }
    // Without a master these options would have no effect, so they are refused instead of being
    // ignored.
    if (options.masterPort < 0 &&
        (haveStyle || options.masterBehaviour != MasterBehaviour::Normal)) {
        throw LabUsageError("--master-style and --master-broken need --master-port");
    }
    if (options.masterPort >= 0) {
        const bool quake3Family = !IsDoom3Family(options.game);
        const bool etqw = options.game == LabGame::ETQW;
        if (haveStyle && !quake3Family) {
            throw LabUsageError("--master-style applies to the quake3, et and warsow masters");
        }
        // The busy report and the 404 are HTTP answers, which the UDP masters of the other games
        // have no counterpart for.
        if (!etqw && (options.masterBehaviour == MasterBehaviour::Error ||
                      options.masterBehaviour == MasterBehaviour::NotFound)) {
            throw LabUsageError("--master-broken " +
                                std::string(MasterBehaviourName(options.masterBehaviour)) +
                                " applies to the etqw list server only");
        }
        in_addr v4{};
        // An IPv6 host passed the earlier check, so it is caught only here, and only when a master
        // is wanted; without one, these games may run on IPv6.
        if (IsDoom3Family(options.game) && ::inet_pton(AF_INET, options.host.c_str(), &v4) != 1) {
            throw LabUsageError("a Doom 3 family master lists IPv4 servers: --host must be an "
                                "IPv4 address");
        }
        // The servers fill the ports from firstPort up to, but not including, firstPort + servers.
        // With 27960 and 100 servers, 28059 is refused and 28060 accepted. If either port is 0,
        // the system picks it later and there is nothing to compare yet.
        if (options.masterPort != 0 && options.firstPort != 0 &&
            options.masterPort >= options.firstPort &&
            options.masterPort < options.firstPort + options.servers) {
            throw LabUsageError("--master-port " + std::to_string(options.masterPort) +
                                " is one of the servers' ports");
        }
    }
    return options;
}

} // namespace tarnwick::lab
