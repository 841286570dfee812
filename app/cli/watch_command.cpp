/*
 * Carries out the watch command: it keeps a game's list of watched servers in the settings and
 * asks those servers whether the awaited conditions hold. RunWatch parses the whole command line
 * first; add and remove then change the stored list, while list and run read it. A run goes
 * through Poll, which makes a fresh record for each watch and gathers the conditions that hold,
 * and then PrintRises, which hands them to a WatchAlerts and prints what it reports as new.
 * Watches, records and conditions are matched by index alone, so their order must stay the same
 * between the two.
 */
#include "app/cli/watch_command.h"

#include "app/cli/address.h"
#include "app/cli/display_text.h"
#include "app/cli/document_run.h"
#include "app/cli/exit_status.h"
#include "app/cli/interrupt.h"
#include "app/cli/json_text.h"
#include "app/cli/text_table.h"
#include "app/cli/usage_error.h"
#include "core/country/country_lookup.h"
#include "core/document/query_settings.h"
#include "core/document/refresh_engine.h"
#include "core/games/create_games.h"
#include "core/games/game_settings.h"
#include "core/servers/create_server.h"
#include "core/settings/settings_store.h"
#include "core/watch/slot_wait.h"
#include "core/watch/watch_alerts.h"
#include "core/watch/watch_list.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

namespace tarnwick::cli {

namespace {

struct WatchOptions {
    GameOptions game;
    std::string action;
    // Set for add and remove, and left empty for list and run; ParseOptions ensures both.
    std::optional<Address> address;
    // Empty when the option was not given, which lets ParseOptions refuse it outside add and
    // RunWatch choose a default.
    std::optional<int> humans;
    bool freeSlot = false;
    bool once = false;
    std::optional<int> interval; // seconds between the rounds of run
};

// How often run asks by default, and its bounds: never more often than a slot wait asks.
constexpr int kDefaultInterval = 60;
constexpr int kMinInterval = 2;
constexpr int kMaxInterval = 3600;

int ParseHumans(const std::string& text) {
    int humans = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), humans);
    // The number must fill the whole text: "12x" stops at the x and is refused, as are an empty
    // text, a leading blank or plus sign, and a number too large for an int.
    if (error != std::errc() || end != text.data() + text.size() || humans < 1 || humans > 256) {
        throw UsageError("--humans takes a number of players from 1 to 256, not \"" +
                         ToTerminalText(text) + "\"");
    }
    return humans;
}

// Reads the options first, in whatever order they come, and checks afterwards how they fit the
// action, since the action may not be known yet when an option is read. Each problem throws a
// UsageError, so a caller that gets a result has a consistent one.
WatchOptions ParseOptions(const std::vector<std::string>& args) {
    WatchOptions options;
    const std::vector<std::string> words =
        ReadArguments(args, options.game, true, [&](const std::string& arg, ArgReader& reader) {
            if (arg == "--humans") {
                options.humans = ParseHumans(reader.Value(arg, "a number of players"));
            } else if (arg == "--free-slot") {
                options.freeSlot = true;
            } else if (arg == "--once") {
                options.once = true;
            } else if (arg == "--interval") {
                const std::string& text = reader.Value(arg, "a number of seconds");
                int seconds = 0;
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), seconds);
                // The same whole-text rule as in ParseHumans, with both bounds allowed: 2 and 3600
                // pass, 1 and 3601 do not.
                if (error != std::errc() || end != text.data() + text.size() ||
                    seconds < kMinInterval || seconds > kMaxInterval) {
                    throw UsageError("--interval takes " + std::to_string(kMinInterval) + " to " +
                                     std::to_string(kMaxInterval) + " seconds, not \"" +
                                     ToTerminalText(text) + "\"");
                }
                options.interval = seconds;
            } else {
                // Not one of watch's own options.
                return false;
            }
            return true;
        });
    RequireGame(options.game, "watch");
    if (words.empty()) {
        throw UsageError("watch needs add, remove, list or run");
    }
    options.action = words[0];
    const bool needsAddress = options.action == "add" || options.action == "remove";
    if (!needsAddress && options.action != "list" && options.action != "run") {
        throw UsageError("watch takes add, remove, list or run, not \"" +
                         ToTerminalText(options.action) + "\"");
    }
    // The action itself counts as a word, so add and remove need two words and list and run just
    // one.
    if (words.size() != (needsAddress ? 2u : 1u)) {
        throw UsageError(needsAddress ? "watch " + options.action + " takes one address"
                                      : "watch " + options.action + " takes no address");
    }
    if (needsAddress) {
        options.address = ParseAddress(words[1]);
        if (!options.address) {
            throw UsageError("malformed address \"" + ToTerminalText(words[1]) +
                             "\": expected host:port with a port from 1 to 65535");
        }
    }
    if ((options.humans || options.freeSlot) && options.action != "add") {
        throw UsageError("--humans and --free-slot go with watch add");
    }
    if ((options.once || options.interval) && options.action != "run") {
        throw UsageError("--once and --interval go with watch run");
    }
    // Both options have passed the check for run by now, so what is left to refuse is the pair.
    if (options.once && options.interval) {
        throw UsageError("watch run --once asks once: it takes no --interval");
    }
    return options;
}

// Joins the conditions for the table: 2 humans and a free slot give "at least 2 players, a free
// slot". A humans value of 0 means that players are not waited for and adds nothing.
std::string ConditionText(const WatchedServer& watch) {
    std::string text;
    if (watch.humans > 0) {
        text = "at least " + std::to_string(watch.humans) +
               (watch.humans == 1 ? " player" : " players");
    }
    if (watch.freeSlot) {
        text += text.empty() ? "a free slot" : ", a free slot";
    }
    return text;
}

// An empty list still prints an array as JSON, so a script has something to parse, while the
// readable form prints nothing, not even the titles.
int List(const std::vector<WatchedServer>& watches, bool json, std::ostream& out) {
    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const WatchedServer& watch : watches) {
            list.push_back({{"server", ToUtf8(watch.AddressKey())},
                            {"humans", watch.humans},
                            {"free_slot", watch.freeSlot}});
        }
        out << JsonText(list) << '\n';
    } else if (!watches.empty()) {
        std::vector<std::vector<std::string>> rows = {{"Server", "Waiting for"}};
        for (const WatchedServer& watch : watches) {
            rows.push_back({CutText(ToTerminalText(watch.AddressKey())), ConditionText(watch)});
        }
        PrintTable(rows, out);
    }
    return 0;
}

// Prints one condition that came true, as one line in either form. The event name goes into the
// JSON as it is; in the readable form, a name other than "humans" is worded as a free slot.
void PrintEvent(const char* event, const WatchedServer& watch, const GameServer& server,
                const GameDefinition& game, bool json, std::ostream& out) {
    // The player count includes the bots: 12 players with 4 bots are 8 humans.
    const int humans = server.GetPlayerCount() - server.bots;
    const int maximum = server.info.GetInt(game.GetMaxPlayersKey(), "0");
    if (json) {
        out << JsonText({{"event", event},
                         {"server", ToUtf8(watch.AddressKey())},
                         {"name", ToUtf8(server.GetName())},
                         {"map", ToUtf8(server.GetMap())},
                         {"humans", humans},
                         {"bots", server.bots},
                         {"max", maximum}},
                        -1)
            << '\n';
        return;
    }
    const std::string place =
        ToTerminalText(WaitedServerName(server)) + " (" + ToTerminalText(server.GetMap()) + ")";
    // Compares the characters; comparing the two pointers would compare addresses.
    if (std::string_view(event) == "humans") {
        out << watch.AddressKey() << ": " << humans
            << (humans == 1 ? " player on " : " players on ") << place << '\n';
    } else {
        // Bots are counted as taken here, unlike in the line for humans, because they are part of
        // the player count.
        out << watch.AddressKey() << ": a free slot on " << place << ", " << server.GetPlayerCount()
            << " of " << maximum << " taken\n";
    }
}

// What holds for each watched server, nothing for one that did not answer.
using Held = std::vector<std::optional<WatchConditions>>;

// Asks every watched server once (the servers' records in servers). Nothing when the queries
// could not run (err says why).
std::optional<Held> Poll(const std::vector<WatchedServer>& watches, const GameDefinition& game,
                         const SettingsStore& settings, const CountryLookup& countries,
                         std::vector<std::unique_ptr<GameServer>>& servers, std::ostream& err) {
    // RunRounds passes the same vector each round, so the records of the last round are dropped
    // here and no old answer can be taken for a new one.
    servers.clear();
    std::vector<GameServer*> queue;
    for (const WatchedServer& watch : watches) {
        servers.push_back(CreateServer(game.GetGameId(), watch.host,
                                       static_cast<std::uint16_t>(watch.port),
                                       countries.CountryOf(watch.host)));
        // The queue borrows the records. Each lives in its own allocation, so these pointers stay
        // valid while the vector of owners grows.
        queue.push_back(servers.back().get());
    }
    RefreshProgress progress;
    RefreshSettings refresh = MakeRefreshSettings(ReadQuerySettings(settings), nullptr);
    refresh.pingSamples = 1; // a watch polls; samples belong to a refresh
    const RefreshStats stats = RunRefresh(queue, refresh, progress);
    // A failure of the whole refresh is kept apart from servers that are merely silent: it gives
    // no result at all, while silence leaves single entries empty.
    if (stats.failure) {
        err << "tarnwick-cli: " << stats.failure->Describe() << '\n';
        return std::nullopt;
    }
    // Starts with every entry empty; those of servers that did not answer stay so.
    Held held(watches.size());
    for (std::size_t i = 0; i < watches.size(); ++i) {
        if (servers[i]->LastOutcome() == QueryOutcome::Answered) {
            held[i] = ConditionsHeld(watches[i], *servers[i], game);
        }
    }
    return held;
}

// Prints the conditions that became true (as alerts decide) with these answers; true when some
// condition holds.
bool PrintRises(const std::vector<WatchedServer>& watches,
                const std::vector<std::unique_ptr<GameServer>>& servers, const Held& held,
                WatchAlerts& alerts, const GameDefinition& game, bool json, std::ostream& out) {
    // One time for the whole round, so all its answers count as given at the same moment.
    const auto now = WatchAlerts::Clock::now();
    bool any = false;
    for (std::size_t i = 0; i < watches.size(); ++i) {
        // A silent server is not reported to the alerts: without an answer, nothing is known about
        // its conditions.
        if (!held[i]) {
            continue;
        }
        // Counts what holds, not what is printed: a condition that was already true in an earlier
        // round makes the result true without a new line.
        any = any || held[i]->Any();
        const WatchRise rise = alerts.Answered(watches[i].AddressKey(), *held[i], now);
        // The two conditions are separate events, so one server can print two lines in a round.
        if (rise.humans) {
            PrintEvent("humans", watches[i], *servers[i], game, json, out);
        }
        if (rise.freeSlot) {
            PrintEvent("free-slot", watches[i], *servers[i], game, json, out);
        }
    }
    // Sends the lines on at the end of each round; a program reading them through a pipe would
    // otherwise wait until the buffer fills.
    out << std::flush;
    return any;
}

// Makes a single round and turns it into the exit status: 0 when some condition holds,
// kExitFailure when none does or the queries could not run. An empty watch list has no condition
// that holds and so gives kExitFailure too.
int RunOnce(const std::vector<WatchedServer>& watches, const GameDefinition& game,
            const SettingsStore& settings, const CountryLookup& countries, bool json,
            std::ostream& out, std::ostream& err) {
    std::vector<std::unique_ptr<GameServer>> servers;
    const auto held = Poll(watches, game, settings, countries, servers, err);
    if (!held) {
        return kExitFailure;
    }
    // Every condition that holds is new to a first round.
    WatchAlerts alerts(WatchAlerts::Clock::duration::zero());
    return PrintRises(watches, servers, *held, alerts, game, json, out) ? 0 : kExitFailure;
}

// Asks in rounds interval apart and prints each condition as it becomes true, until Ctrl-C.
int RunRounds(const std::vector<WatchedServer>& watches, const GameDefinition& game,
              const SettingsStore& settings, const CountryLookup& countries, bool json,
              std::chrono::seconds interval, std::ostream& out, std::ostream& err) {
    // Declared outside the loop so that it lives through all rounds, as the Listening and Caught
    // calls below depend on it.
    const InterruptCatcher catcher;
    // Each rise prints: a script reading the lines decides what a flapping server is worth.
    WatchAlerts alerts(WatchAlerts::Clock::duration::zero());
    std::vector<std::unique_ptr<GameServer>> servers;
    while (!InterruptCatcher::Caught()) {
        // Taken before the queries, so the interval runs from start to start: with 60 seconds and
        // a round of 5, the wait is 55. A round longer than the interval is followed by the next
        // at once.
        const auto round = std::chrono::steady_clock::now();
        // A failed round does not end the run: Poll has written the reason to err, and the next
        // round tries again after the usual wait.
        if (const auto held = Poll(watches, game, settings, countries, servers, err)) {
            PrintRises(watches, servers, *held, alerts, game, json, out);
        }
        // Ctrl-C reaches the wait between rounds, never a round itself.
        const InterruptCatcher::Listening listening;
        // Sleeps in short steps, so Ctrl-C ends even an hour's wait within about a tenth of a
        // second.
        while (!InterruptCatcher::Caught() && std::chrono::steady_clock::now() < round + interval) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Ctrl-C is the one way out of the loop, so this is the status of every run that returns.
    return kExitInterrupted;
}

} // namespace

// Carries out one watch command and returns its exit status. A bad command line leaves as a
// UsageError from ParseOptions, before any setting is touched.
int RunWatch(const std::vector<std::string>& args, SettingsStore& settings,
             const CountryLookup& countries, std::ostream& out, std::ostream& err) {
    const WatchOptions options = ParseOptions(args);
    // The game name is dereferenced without a check here; that rests on the RequireGame call in
    // ParseOptions.
    const auto game = CreateGame(*options.game.game, settings, &countries, nullptr, "");
    const std::string& name = game->GetName();
    if (options.action == "add") {
        WatchedServer watch;
        watch.host = options.address->host;
        watch.port = options.address->port;
        watch.freeSlot = options.freeSlot;
        // Players are what one waits for unless only a free slot was asked for.
        watch.humans = options.humans.value_or(options.freeSlot ? 0 : 1);
        WriteWatch(settings, name, watch);
        // The command succeeds only if the settings were also stored; otherwise the status tells a
        // script that the change may be lost.
        return settings.Sync() ? 0 : kExitFailure;
    }
    if (options.action == "remove") {
        // An address that is not in the list is an error, and the settings are then not synced.
        if (!RemoveWatch(settings, name, options.address->host, options.address->port)) {
            err << "tarnwick-cli: " << ToTerminalText(options.address->host) << ':'
                << options.address->port << " is not watched\n";
            return kExitFailure;
        }
        return settings.Sync() ? 0 : kExitFailure;
    }
    // Read once: a run keeps to this list until it ends, so a server added meanwhile is asked from
    // the next run on.
    const std::vector<WatchedServer> watches = ReadWatches(settings, name);
    if (options.action == "list") {
        return List(watches, options.game.json, out);
    }
    if (options.once) {
        return RunOnce(watches, *game, settings, countries, options.game.json, out, err);
    }
    return RunRounds(watches, *game, settings, countries, options.game.json,
                     std::chrono::seconds(options.interval.value_or(kDefaultInterval)), out, err);
}

} // namespace tarnwick::cli
