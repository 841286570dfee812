// The refresh engine against simulated servers in tarnwick-lab processes: how long a refresh
// takes, how true its pings are, how many live servers it loses, how much memory it needs.
// Prints one line per figure with its mode and parameters, and the target where there is one.
//
//   refresh_bench [--only NAME]... [--lab PATH] [--cli PATH]
//
// NAME is one of time, ping, loss, cancel, memory. Every figure goes through Refresh() below,
// which takes the server list and refreshes it: the one place to route it elsewhere.

#include "document/refresh_engine.h"
#include "lab_fleet.h"
#include "peak_memory.h"
#include "servers/create_server.h"
#include "servers/game_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Programs {
    std::string lab = TARNWICK_LAB_EXE;
    std::string cli = TARNWICK_CLI_EXE;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
};

// ---- The refresh under measurement ------------------------------------------------------------

struct RefreshRun {
    double seconds = 0;
    RefreshStats stats;
};

// Refreshes the servers once, as the browser would, and times it.
RefreshRun Refresh(std::span<GameServer* const> servers, const RefreshSettings& settings,
                   RefreshProgress& progress) {
    const Clock::time_point start = Clock::now();
    RefreshRun run;
    run.stats = RunRefresh(servers, settings, progress);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

struct Records {
    std::vector<std::unique_ptr<GameServer>> owned;
    std::vector<GameServer*> list;
};

Records RecordsFor(const std::vector<LabAddress>& addresses) {
    Records records;
    records.owned.reserve(addresses.size());
    for (const LabAddress& address : addresses) {
        records.owned.push_back(CreateServer(GAME_QUAKE3, address.host, address.port));
        records.list.push_back(records.owned.back().get());
    }
    return records;
}

RefreshSettings Fast() {
    return RefreshSettings{};
}

RefreshSettings Off(int concurrency = 20) {
    RefreshSettings settings;
    settings.fast = false;
    settings.concurrency = concurrency;
    return settings;
}

std::string ModeText(const RefreshSettings& settings) {
    if (!settings.fast) {
        return "off (" + std::to_string(settings.concurrency) + " at once)";
    }
    return "fast (" + std::to_string(settings.maxInFlight) + " in flight, a send every " +
           std::to_string(settings.sendInterval.count()) + " us, resend after " +
           std::to_string(settings.resendAfter.count()) + " ms)";
}

int Answered(const Records& records) {
    return static_cast<int>(std::count_if(records.list.begin(), records.list.end(), [](auto* r) {
        return r->LastOutcome() == QueryOutcome::Answered;
    }));
}

void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Refreshes the lab's servers once in each mode, into fresh records each time, and hands each
// result to report.
template <typename Report>
void InEachMode(const LabFleet& lab, Report report) {
    for (const RefreshSettings& settings : {Fast(), Off()}) {
        Records records = RecordsFor(lab.Addresses());
        RefreshProgress progress;
        const RefreshRun run = Refresh(records.list, settings, progress);
        report(settings, records, run);
    }
}

// ---- Figures ----------------------------------------------------------------------------------

// 5,000 Quake 3 servers of which 20 % never answer: the time a whole refresh takes.
void TimeOfTheQueries(const Programs& programs) {
    constexpr int kServers = 5000;
    const LabFleet lab(programs.lab, kServers, {"--game", "quake3", "--silent", "20"}, 11);
    InEachMode(lab,
               [](const RefreshSettings& settings, const Records& records, const RefreshRun& run) {
                   Line("time    5000 quake3 servers, 20 % silent, " + ModeText(settings) + ": " +
                        Fixed(run.seconds, 2) + " s (last request at " +
                        Fixed(std::chrono::duration<double>(run.stats.sending).count(), 2) +
                        " s), " + std::to_string(Answered(records)) + " answered, " +
                        std::to_string(run.stats.requests) + " requests, at most " +
                        std::to_string(run.stats.peakInFlight) + " in flight" +
                        (settings.fast ? "  [target < 4.5 s]" : ""));
               });
}

// 1,000 servers answering at once behind 50 ms of latency: the reported ping minus 50 ms.
void PingError(const Programs& programs) {
    constexpr int kServers = 1000;
    constexpr int kLatency = 50;
    const LabFleet lab(programs.lab, kServers,
                       {"--game", "quake3", "--latency", std::to_string(kLatency), "--jitter", "0"},
                       12);
    InEachMode(lab, [](const RefreshSettings& settings, const Records& records, const RefreshRun&) {
        std::vector<int> errors;
        for (const GameServer* record : records.list) {
            if (record->LastOutcome() == QueryOutcome::Answered) {
                errors.push_back(record->ping - kLatency);
            }
        }
        std::sort(errors.begin(), errors.end());
        const auto at = [&](double share) {
            return errors.empty()
                       ? 0
                       : errors[std::min(
                             errors.size() - 1,
                             static_cast<std::size_t>(share * static_cast<double>(errors.size())))];
        };
        Line("ping    1000 quake3 servers, latency 50 ms, jitter 0, " + ModeText(settings) +
             ": error p50 " + std::to_string(at(0.50)) + " ms, p99 " + std::to_string(at(0.99)) +
             " ms, max " + std::to_string(errors.empty() ? 0 : errors.back()) + " ms, " +
             std::to_string(errors.size()) + " answered" +
             (settings.fast ? "  [target p99 within 2 ms]" : ""));
    });
}

// 5,000 live servers, 1 % of requests lost: the share reported as not answering.
void LossShare(const Programs& programs) {
    constexpr int kServers = 5000;
    const LabFleet lab(programs.lab, kServers, {"--game", "quake3", "--loss", "1"}, 13);
    InEachMode(
        lab, [](const RefreshSettings& settings, const Records& records, const RefreshRun& run) {
            const int silent = kServers - Answered(records);
            Line("loss    5000 live quake3 servers, 1 % of requests lost, " + ModeText(settings) +
                 ": " + Fixed(100.0 * silent / kServers, 2) + " % not answering (" +
                 std::to_string(silent) + "), " + std::to_string(run.stats.resends) + " resends, " +
                 Fixed(run.seconds, 2) + " s" + (settings.fast ? "  [target <= 0.2 %]" : ""));
        });
}

// How soon a refresh of 5,000 servers (20 % silent) ends once cancelled.
void CancelDelay(const Programs& programs) {
    constexpr int kServers = 5000;
    const LabFleet lab(programs.lab, kServers, {"--game", "quake3", "--silent", "20"}, 14);
    for (const RefreshSettings& settings : {Fast(), Off()}) {
        std::vector<double> delays;
        for (const auto after : {300ms, 1000ms, 2500ms}) {
            Records records = RecordsFor(lab.Addresses());
            RefreshProgress progress;
            Clock::time_point cancelledAt;
            std::jthread canceller([&] {
                std::this_thread::sleep_for(after);
                cancelledAt = Clock::now();
                progress.cancel = true;
            });
            Refresh(records.list, settings, progress);
            const Clock::time_point ended = Clock::now();
            canceller.join();
            delays.push_back(
                std::chrono::duration<double, std::milli>(ended - cancelledAt).count());
        }
        Line("cancel  5000 quake3 servers, 20 % silent, " + ModeText(settings) + ": ended " +
             Fixed(delays[0], 1) + ", " + Fixed(delays[1], 1) + ", " + Fixed(delays[2], 1) +
             " ms after a cancel at 0.3, 1 and 2.5 s  [target 100 ms]");
    }
}

// The peak resident set of a whole refresh, in a process of its own: see RefreshChild.
void PeakMemory(const Programs& programs) {
    for (const int servers : {5000, 20'000}) {
        const LabFleet lab(programs.lab, servers, {"--game", "quake3", "--silent", "20"}, 15);
        const ChildRun child = RunMeasured(
            {programs.self, "--refresh-child", lab.AddressFile().string()}, {}, true, {});
        const std::int64_t reported = std::atoll(child.output.c_str());
        Line("memory  refresh of " + std::to_string(servers) +
             " quake3 servers (20 % silent), fast: peak RSS " +
             Fixed(static_cast<double>(std::max(reported, child.peakBytes)) / (1 << 20), 1) +
             " MB" + (servers == 20'000 ? "  [target < 150 MB]" : ""));
        if (servers == 20'000) {
            // The user's settings stay out of it: a fresh configuration folder.
            const ChildRun cli = RunMeasured(
                {programs.cli, "query", "--game", "quake3", "--json", "-"}, lab.AddressFile(),
                false, {"XDG_CONFIG_HOME=" + lab.AddressFile().parent_path().string()});
            Line("memory  tarnwick-cli query --json of 20000 quake3 servers (20 % silent), fast: "
                 "peak RSS " +
                 Fixed(static_cast<double>(cli.peakBytes) / (1 << 20), 1) + " MB (sampled), exit " +
                 std::to_string(cli.exitStatus));
        }
    }
}

// The child of PeakMemory: makes the records, refreshes them and prints its own peak.
int RefreshChild(const char* addressFile) {
    std::vector<LabAddress> addresses;
    std::ifstream in(addressFile);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.rfind(':');
        addresses.push_back(
            {line.substr(0, colon), static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)))});
    }
    Records records = RecordsFor(addresses);
    RefreshProgress progress;
    Refresh(records.list, Fast(), progress);
    std::printf("%lld\n", static_cast<long long>(PeakResidentBytes(::getpid())));
    return Answered(records) > 0 ? 0 : 1;
}

} // namespace
} // namespace tarnwick::bench

int main(int argc, char** argv) {
    using namespace tarnwick::bench;
    if (argc == 3 && std::strcmp(argv[1], "--refresh-child") == 0) {
        return RefreshChild(argv[2]);
    }
    Programs programs;
    std::set<std::string> only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--only") {
            only.insert(argv[i + 1]);
        } else if (option == "--lab") {
            programs.lab = argv[i + 1];
        } else if (option == "--cli") {
            programs.cli = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: refresh_bench [--only time|ping|loss|cancel|memory]... "
                                 "[--lab PATH] [--cli PATH]\n");
            return 2;
        }
    }
    const auto wanted = [&](const char* name) { return only.empty() || only.contains(name); };
    try {
        // Memory first, while this process is small: its children start from it.
        if (wanted("memory")) {
            PeakMemory(programs);
        }
        if (wanted("time")) {
            TimeOfTheQueries(programs);
        }
        if (wanted("ping")) {
            PingError(programs);
        }
        if (wanted("loss")) {
            LossShare(programs);
        }
        if (wanted("cancel")) {
            CancelDelay(programs);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "refresh_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
