// Refreshes through the browser document against simulated servers in tarnwick-lab processes:
// how long a refresh takes, with and without its master contact, how true its pings are, how
// many live servers it loses, how soon a cancel ends it, how much memory it needs. Prints one
// line per figure with its mode and parameters, and the target where there is one.
//
//   refresh_bench [--only NAME]... [--mode fast|off] [--lab PATH] [--cli PATH]
//
// NAME is one of time, master, ping, samples, loss, cancel, memory; --mode measures one refresh
// mode only (both by default). Every figure goes through a CServerBrowserDoc, as the window and
// tarnwick-cli refresh: the servers are records of its current game, and its UiHost stands in for
// the progress window.

#include "bench/lab_fleet.h"
#include "bench/peak_memory.h"
#include "core/country/country_lookup.h"
#include "core/document/progress_job.h"
#include "core/document/server_browser_doc.h"
#include "core/document/ui_host.h"
#include "core/servers/game_server.h"
#include "core/settings/memory_settings_store.h"
#include "core/settings/settings_layout.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The refresh modes measured: fast, off, or both.
std::vector<bool> modes{true, false};
const std::vector<bool>& Modes() {
    return modes;
}

struct Programs {
    std::string lab = TARNWICK_LAB_EXE;
    std::string cli = TARNWICK_CLI_EXE;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
};

// ---- The document under measurement ----------------------------------------------------------

// A browser document on Quake 3, with its settings in memory and a data folder of its own, in
// the mode asked for. As its UiHost it shows nothing, answers No, and can cancel a job after a
// given time as the progress window's Cancel would.
class BenchDocument : public UiHost {
public:
    // samples: "PingSamples", the default when not given.
    explicit BenchDocument(bool fast, std::optional<std::uint16_t> masterPort = {},
                           std::optional<int> samples = {}) {
        char pattern[] = "/tmp/tarnwick-bench-data-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        folder_ = pattern;
        WriteFlag(settings_, kFastRefresh, fast);
        if (samples) {
            WriteSetting(settings_, kPingSamples, *samples);
        }
        DocumentServices services(settings_, countries_, *this);
        services.dataFolder = folder_;
        if (masterPort) {
            services.masterEndpoints.push_back(
                {GAME_QUAKE3, {LabFleet::FirstHost(), *masterPort, {}}});
        }
        document_ = std::make_unique<CServerBrowserDoc>(services);
        if (!document_->OpenSingleGame(GAME_QUAKE3)) {
            throw std::runtime_error("the document has no Quake 3");
        }
    }
    ~BenchDocument() override {
        document_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchDocument(const BenchDocument&) = delete;
    BenchDocument& operator=(const BenchDocument&) = delete;

    CServerBrowserDoc& Document() { return *document_; }
    MasterServer& Master() { return *document_->GetCurrentGame()->GetMasterServer(); }

    // The game's records, in list order.
    std::vector<GameServer*> Records() {
        std::vector<GameServer*> records;
        for (const auto& server : Master().Servers()) {
            records.push_back(server.get());
        }
        return records;
    }
    void AddServers(const std::vector<LabAddress>& addresses) {
        for (const LabAddress& address : addresses) {
            Master().CreateServer(address.host, address.port);
        }
    }
    int Answered() {
        const std::vector<GameServer*> records = Records();
        return static_cast<int>(std::count_if(records.begin(), records.end(), [](auto* r) {
            return r->LastOutcome() == QueryOutcome::Answered;
        }));
    }

    // The next job is cancelled this long after it starts; CancelledAt() tells when that was.
    void CancelAfter(std::chrono::milliseconds wait) { cancelAfter_ = wait; }
    Clock::time_point CancelledAt() const { return cancelledAt_; }

    void ShowMessage(const std::string&, const std::string&, MessageKind) override {}
    bool AskYesNo(const std::string&) override { return false; }
    SaveFailureChoice AskAfterFailedSave(const std::string&) override {
        return SaveFailureChoice::Discard;
    }
    void ShowStatus(const std::string&) override {}
    void PostConfigureGames() override {}
    void RunProgress(ProgressJob& job) override {
        if (cancelAfter_ && !job.WaitFor(*cancelAfter_)) {
            cancelledAt_ = Clock::now();
            job.Cancel();
        }
        cancelAfter_.reset();
        job.Wait();
    }

private:
    MemorySettingsStore settings_;
    CountryLookup countries_;
    std::filesystem::path folder_;
    std::unique_ptr<CServerBrowserDoc> document_;
    std::optional<std::chrono::milliseconds> cancelAfter_;
    Clock::time_point cancelledAt_;
};

struct RefreshRun {
    double seconds = 0;
    RefreshResult result;
};

// "Refresh visible" over all the game's servers: the records queried once, timed.
RefreshRun Refresh(BenchDocument& bench) {
    const std::vector<GameServer*> records = bench.Records();
    const Clock::time_point start = Clock::now();
    RefreshRun run;
    run.result = bench.Document().RefreshServers(records);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// The settings the document gives the engine in each mode (the defaults of "QueryServerCount").
RefreshSettings ModeSettings(bool fast) {
    QuerySettings query;
    query.fastRefresh = fast;
    return MakeRefreshSettings(query, nullptr);
}

std::string ModeText(bool fast) {
    const RefreshSettings settings = ModeSettings(fast);
    if (!settings.fast) {
        return "off (" + std::to_string(settings.concurrency) + " at once)";
    }
    return "fast (" + std::to_string(settings.maxInFlight) + " in flight, a send every " +
           std::to_string(settings.sendInterval.count()) + " us, resend after " +
           std::to_string(settings.resendAfter.count()) + " ms)";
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

// Refreshes the lab's servers once in each mode, in a fresh document each time, and hands each
// result to report.
template <typename Report>
void InEachMode(const LabFleet& lab, Report report) {
    for (const bool fast : Modes()) {
        BenchDocument bench(fast);
        bench.AddServers(lab.Addresses());
        const RefreshRun run = Refresh(bench);
        report(fast, bench, run);
    }
}

// ---- Figures ----------------------------------------------------------------------------------

// The target of a fast refresh of this many servers: the time-out and the paced first
// requests, with the given slack.
std::string TimeTarget(int servers, double slack) {
    const RefreshSettings settings = ModeSettings(true);
    const double floor = std::chrono::duration<double>(settings.timeout).count() +
                         servers * std::chrono::duration<double>(settings.sendInterval).count();
    return "  [target <= " + Fixed(slack * floor, 2) + " s, no live server lost, no drops]";
}

// 5,000 and 20,000 Quake 3 servers of which 20 % never answer: the time a whole refresh takes
// (the larger list in fast mode only: one at a time would take ten minutes).
void TimeOfTheQueries(const Programs& programs) {
    for (const int servers : {5000, 20'000}) {
        const int live = servers - servers * 20 / 100;
        const LabFleet lab(programs.lab, servers, {"--game", "quake3", "--silent", "20"}, 11);
        for (const bool fast : Modes()) {
            if (!fast && servers > 5000) {
                continue;
            }
            BenchDocument bench(fast);
            bench.AddServers(lab.Addresses());
            const RefreshRun run = Refresh(bench);
            const RefreshStats& engine = run.result.engine;
            const int answered = bench.Answered();
            Line("time    " + std::to_string(servers) + " quake3 servers, 20 % silent, " +
                 ModeText(fast) + ": " + Fixed(run.seconds, 2) + " s (last request at " +
                 Fixed(std::chrono::duration<double>(engine.sending).count(), 2) + " s), " +
                 std::to_string(answered) + " answered (" +
                 std::to_string(std::max(live - answered, 0)) + " live reported dead), " +
                 std::to_string(engine.requests) + " requests, at most " +
                 std::to_string(engine.peakInFlight) + " in flight" +
                 (fast ? ", " + std::to_string(engine.receiveDrops) +
                             " replies dropped by the kernel (receive buffer " +
                             std::to_string(engine.receiveBuffer / 1024) + " KiB)" +
                             TimeTarget(servers, servers > 5000 ? 1.1 : 1.05)
                       : ""));
        }
    }
}

// A free UDP port for a lab master on the first lab's address, below the range the system
// hands out for port 0, so that none of the lab's own servers takes it first.
std::uint16_t FreeUdpPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, LabFleet::FirstHost().c_str(), &address.sin_addr);
    for (int port = 27950; port < 32768; ++port) {
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool free = probe >= 0 && ::bind(probe, reinterpret_cast<const sockaddr*>(&address),
                                               sizeof address) == 0;
        if (probe >= 0) {
            ::close(probe);
        }
        if (free) {
            return static_cast<std::uint16_t>(port);
        }
    }
    throw std::runtime_error("cannot find a free port for the master");
}

// "Refresh all servers" of an empty list: the master contact with a dpmaster-style master
// (which never sends an end marker) listing 5,000 servers, 20 % silent, then their queries.
void RefreshAllWithMaster(const Programs& programs) {
    constexpr int kServers = 5000;
    const std::uint16_t masterPort = FreeUdpPort();
    const LabFleet lab(programs.lab, kServers,
                       {"--game", "quake3", "--silent", "20", "--master-port",
                        std::to_string(masterPort), "--master-style", "dpmaster"},
                       16);
    for (const bool fast : Modes()) {
        BenchDocument bench(fast, masterPort);
        const Clock::time_point start = Clock::now();
        const MasterContactResult result = bench.Document().RefreshAllServers();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Line("master  Refresh all servers, dpmaster-style master listing 5000 quake3 servers "
             "(20 % silent), " +
             ModeText(fast) + ": " + Fixed(seconds, 2) + " s, " + std::to_string(result.added) +
             " added, " + std::to_string(result.refresh.answered) + " answered" +
             (fast ? "  [target < 5.5 s]" : ""));
    }
}

// The reported pings minus the latency, sorted, of the servers that answered.
std::vector<int> PingErrors(BenchDocument& bench, int latency) {
    std::vector<int> errors;
    for (const GameServer* record : bench.Records()) {
        if (record->LastOutcome() == QueryOutcome::Answered) {
            errors.push_back(record->ping - latency);
        }
    }
    std::sort(errors.begin(), errors.end());
    return errors;
}

// The value below which this share of the sorted values lies.
int Quantile(const std::vector<int>& sorted, double share) {
    return sorted.empty() ? 0
                          : sorted[std::min(sorted.size() - 1,
                                            static_cast<std::size_t>(
                                                share * static_cast<double>(sorted.size())))];
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[(values.size() - 1) / 2];
}

// One and three ping samples per server, fast mode: how true the median is behind 50 ms of
// latency (without jitter: within 2 ms for 99 %; with 40 ms: never below the 50 ms), and, on
// 5,000 servers of which 20 % are silent, that the samples do not lengthen the refresh.
void PingSamplesFigures(const Programs& programs) {
    constexpr int kLatency = 50;
    constexpr int kRuns = 3;
    for (const int servers : {1000, 5000}) {
        for (const int jitter : {0, 40}) {
            const LabFleet lab(programs.lab, servers,
                               {"--game", "quake3", "--latency", std::to_string(kLatency),
                                "--jitter", std::to_string(jitter)},
                               17);
            for (const int samples : {1, 3}) {
                BenchDocument bench(true, {}, samples);
                bench.AddServers(lab.Addresses());
                const RefreshRun run = Refresh(bench);
                const std::vector<int> errors = PingErrors(bench, kLatency);
                const auto within = std::count_if(errors.begin(), errors.end(),
                                                  [](int error) { return error <= 2; });
                Line("samples " + std::to_string(servers) + " quake3 servers, latency 50 ms, " +
                     "jitter " + std::to_string(jitter) + " ms, " + std::to_string(samples) +
                     (samples == 1 ? " sample" : " samples") + ", fast: error min " +
                     std::to_string(errors.empty() ? 0 : errors.front()) + " ms, p50 " +
                     std::to_string(Quantile(errors, 0.50)) + " ms, p99 " +
                     std::to_string(Quantile(errors, 0.99)) + " ms, max " +
                     std::to_string(errors.empty() ? 0 : errors.back()) + " ms, " +
                     Fixed(errors.empty() ? 0 : 100.0 * within / errors.size(), 1) +
                     " % within 2 ms, " + std::to_string(errors.size()) + " answered, " +
                     Fixed(run.seconds, 2) + " s" +
                     (jitter == 0 ? "  [target 99 % within 2 ms]" : "  [target min >= 0]"));
            }
        }
    }
    constexpr int kServers = 5000;
    const LabFleet lab(programs.lab, kServers, {"--game", "quake3", "--silent", "20"}, 18);
    for (const int samples : {1, 3}) {
        std::vector<double> seconds;
        int answered = 0;
        for (int run = 0; run < kRuns; ++run) {
            BenchDocument bench(true, {}, samples);
            bench.AddServers(lab.Addresses());
            seconds.push_back(Refresh(bench).seconds);
            answered = bench.Answered();
        }
        std::string each;
        for (const double s : seconds) {
            each += (each.empty() ? "" : ", ") + Fixed(s, 2);
        }
        Line("samples 5000 quake3 servers, 20 % silent, " + std::to_string(samples) +
             (samples == 1 ? " sample" : " samples") + ", fast: median " +
             Fixed(Median(seconds), 2) + " s of " + std::to_string(kRuns) + " (" + each + "), " +
             std::to_string(answered) + " answered" +
             (samples > 1 ? "  [target no slower than 1 sample, within noise]" : ""));
    }
}

void PingErrorOf(const Programs& programs, int servers) {
    constexpr int kLatency = 50;
    const LabFleet lab(programs.lab, servers,
                       {"--game", "quake3", "--latency", std::to_string(kLatency), "--jitter", "0"},
                       12);
    for (const bool fast : Modes()) {
        if (!fast && servers > 1000) {
            continue;
        }
        BenchDocument bench(fast);
        bench.AddServers(lab.Addresses());
        Refresh(bench);
        const std::vector<int> errors = PingErrors(bench, kLatency);
        const auto at = [&](double share) { return Quantile(errors, share); };
        Line("ping    " + std::to_string(servers) + " quake3 servers, latency 50 ms, jitter 0, " +
             ModeText(fast) + ": error p50 " + std::to_string(at(0.50)) + " ms, p99 " +
             std::to_string(at(0.99)) + " ms, max " +
             std::to_string(errors.empty() ? 0 : errors.back()) + " ms, " +
             std::to_string(errors.size()) + " answered" +
             (fast ? "  [target p99 within 2 ms]" : ""));
    }
}

// 1,000, 5,000 and 20,000 servers answering behind 50 ms of latency: the reported ping minus
// 50 ms (the larger lists in fast mode only).
void PingError(const Programs& programs) {
    for (const int servers : {1000, 5000, 20'000}) {
        PingErrorOf(programs, servers);
    }
}

// 5,000 live servers, 1 % of requests lost: the share reported as not answering.
void LossShare(const Programs& programs) {
    constexpr int kServers = 5000;
    const LabFleet lab(programs.lab, kServers, {"--game", "quake3", "--loss", "1"}, 13);
    InEachMode(lab, [](bool fast, BenchDocument& bench, const RefreshRun& run) {
        const int silent = kServers - bench.Answered();
        Line("loss    5000 live quake3 servers, 1 % of requests lost, " + ModeText(fast) + ": " +
             Fixed(100.0 * silent / kServers, 2) + " % not answering (" + std::to_string(silent) +
             "), " + std::to_string(run.result.engine.resends) + " resends, " +
             Fixed(run.seconds, 2) + " s" + (fast ? "  [target <= 0.2 %]" : ""));
    });
}

// How soon a refresh of 5,000 servers (20 % silent) ends once cancelled.
void CancelDelay(const Programs& programs) {
    constexpr int kServers = 5000;
    const LabFleet lab(programs.lab, kServers, {"--game", "quake3", "--silent", "20"}, 14);
    for (const bool fast : Modes()) {
        std::vector<double> delays;
        for (const auto after : {300ms, 1000ms, 2500ms}) {
            BenchDocument bench(fast);
            bench.AddServers(lab.Addresses());
            bench.CancelAfter(after);
            Refresh(bench);
            delays.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - bench.CancelledAt())
                    .count());
        }
        Line("cancel  5000 quake3 servers, 20 % silent, " + ModeText(fast) + ": ended " +
             Fixed(delays[0], 1) + ", " + Fixed(delays[1], 1) + ", " + Fixed(delays[2], 1) +
             " ms after a cancel at 0.3, 1 and 2.5 s  [target 100 ms]");
    }
}

// The peak resident set of a whole refresh, in a process of its own: see RefreshChild.
void PeakMemory(const Programs& programs) {
    for (const int servers : {5000, 20'000}) {
        const std::uint16_t masterPort = FreeUdpPort();
        const LabFleet lab(programs.lab, servers,
                           {"--game", "quake3", "--silent", "20", "--master-port",
                            std::to_string(masterPort), "--master-style", "dpmaster"},
                           15);
        const ChildRun child = RunMeasured(
            {programs.self, "--refresh-child", lab.AddressFile().string()}, {}, true, {});
        const std::int64_t reported = std::atoll(child.output.c_str());
        Line("memory  refresh of " + std::to_string(servers) +
             " quake3 servers (20 % silent) through the document, fast: peak RSS " +
             Fixed(static_cast<double>(std::max(reported, child.peakBytes)) / (1 << 20), 1) +
             " MB");
        if (servers < 20'000) {
            continue;
        }
        // The CLI as a user runs it, with a fresh configuration folder so that the user's
        // settings stay out of it: the query, the import that stores the list, and "Refresh all
        // servers" of that stored list with its master contact.
        const std::filesystem::path folder = lab.AddressFile().parent_path();
        const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + folder.string()};
        const auto mb = [](const ChildRun& run) {
            return Fixed(static_cast<double>(run.peakBytes) / (1 << 20), 1) +
                   " MB (sampled), exit " + std::to_string(run.exitStatus);
        };
        const ChildRun query =
            RunMeasured({programs.cli, "query", "--game", "quake3", "--json", "-"},
                        lab.AddressFile(), false, environment);
        Line("memory  tarnwick-cli query --json of 20000 quake3 servers (20 % silent), fast: "
             "peak RSS " +
             mb(query));
        const std::string data = (folder / "data").string();
        const ChildRun import = RunMeasured({programs.cli, "import", "--game", "quake3",
                                             "--data-dir", data, lab.AddressFile().string()},
                                            {}, false, environment);
        Line("memory  tarnwick-cli import of 20000 quake3 servers (20 % silent), fast: peak RSS " +
             mb(import));
        const ChildRun refresh =
            RunMeasured({programs.cli, "refresh", "--game", "quake3", "--data-dir", data,
                         "--master", LabFleet::FirstHost() + ":" + std::to_string(masterPort)},
                        {}, false, environment);
        Line("memory  tarnwick-cli refresh (Refresh all servers) of a stored list of 20000 quake3 "
             "servers (20 % silent), dpmaster-style master, fast: peak RSS " +
             mb(refresh) + "  [target <= 150 MB]");
    }
}

// The child of PeakMemory: a document with the servers as records, refreshed once; prints its
// own peak.
int RefreshChild(const char* addressFile) {
    std::vector<LabAddress> addresses;
    std::ifstream in(addressFile);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.rfind(':');
        addresses.push_back(
            {line.substr(0, colon), static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)))});
    }
    BenchDocument bench(true);
    bench.AddServers(addresses);
    Refresh(bench);
    std::printf("%lld\n", static_cast<long long>(PeakResidentBytes(::getpid())));
    return bench.Answered() > 0 ? 0 : 1;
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
        } else if (option == "--mode" && (std::strcmp(argv[i + 1], "fast") == 0 ||
                                          std::strcmp(argv[i + 1], "off") == 0)) {
            modes = {std::strcmp(argv[i + 1], "fast") == 0};
        } else if (option == "--cli") {
            programs.cli = argv[i + 1];
        } else {
            std::fprintf(
                stderr,
                "usage: refresh_bench [--only time|master|ping|samples|loss|cancel|memory]... "
                "[--mode fast|off] "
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
        if (wanted("master")) {
            RefreshAllWithMaster(programs);
        }
        if (wanted("ping")) {
            PingError(programs);
        }
        if (wanted("samples")) {
            PingSamplesFigures(programs);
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
