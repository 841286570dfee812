// tarnwick-lab: simulated game servers on loopback, for tests, demos and benchmarks.

#include "lab/doom3_master_service.h"
#include "lab/http_list_service.h"
#include "lab/lab_options.h"
#include "lab/master_listing.h"
#include "lab/player_script.h"
#include "lab/quake3_master_service.h"
#include "lab/server_farm.h"
#include "lab/sim_server.h"
#include "lab/whole_file.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick::lab;

namespace {

// Builds the line that main prints once the farm is up. It relies on farm index i being fleet[i],
// and with fixed ports the fleet must hold at least one server, because fleet.size() - 1 would
// wrap on an empty one.
std::string Summary(const LabOptions& options, const std::vector<SimServer>& fleet,
                    const ServerFarm& farm, long long bindMs) {
    // The map sorts by enumerator, so the behaviours are listed in the order of the enum, not in
    // the order the servers were generated.
    std::map<Behaviour, int> counts;
    for (const SimServer& server : fleet) {
        ++counts[server.behaviour];
    }
    std::string text = "tarnwick-lab: " + std::to_string(fleet.size()) + " " +
                       std::string(LabGameName(options.game)) + " servers on " + options.host;
    if (options.firstPort != 0) {
        text += " ports " + std::to_string(farm.PortOf(0)) + "-" +
                std::to_string(farm.PortOf(fleet.size() - 1));
    } else {
        text += " (free ports)";
    }
    text +=
        ", seed " + std::to_string(options.seed) + ", bound in " + std::to_string(bindMs) + " ms";
    for (const auto& [behaviour, count] : counts) {
        if (behaviour != Behaviour::Normal) {
            text += ", " + std::to_string(count) + " " + std::string(BehaviourName(behaviour));
        }
    }
    if (counts.contains(Behaviour::Slow)) {
        text += " (" + std::to_string(options.delayMs) + " ms)";
    }
    // Any() is also true for spikes alone; latency, jitter and loss are then still printed, as
    // zeros.
    if (options.faults.Any()) {
        text += ", network latency " + std::to_string(options.faults.latencyMs) + " ms, jitter " +
                std::to_string(options.faults.jitterMs) + " ms, loss " +
                std::to_string(options.faults.lossPercent) + " %";
        if (options.faults.spreadMs > 0) {
            text += ", spread " + std::to_string(options.faults.spreadMs) + " ms";
        }
        if (options.faults.spikeEvery > 0) {
            text += ", a spike of " + std::to_string(options.faults.spikeMs) + " ms every " +
                    std::to_string(options.faults.spikeEvery) + " requests";
        }
    }
    return text;
}

// Starts the game's master beside the servers, listing them; returns its farm index.
std::size_t StartMaster(const LabOptions& options, ServerFarm& farm) {
    // These entries are copies, taken before main starts the ScriptPlayer, so they hold the player
    // counts from before any scripted change.
    std::vector<ListedServer> listed = ListServers(farm);
    // Callers must rule out a negative masterPort first, as main does: -1 would turn into 65535
    // here.
    const auto port = static_cast<std::uint16_t>(options.masterPort);
    if (options.game == LabGame::ETQW) {
        auto service = std::make_shared<HttpListService>(
            options.masterBehaviour == MasterBehaviour::Nothing ? "" : AddressLines(listed));
        // The farm is already running at this point, so the mode is settled before the service is
        // handed over to it.
        switch (options.masterBehaviour) {
        case MasterBehaviour::Silent:
            service->SetMode(HttpListService::Mode::Silent);
            break;
        case MasterBehaviour::Foreign:
            service->SetMode(HttpListService::Mode::NoStatusLine);
            break;
        case MasterBehaviour::Error:
            service->SetMode(HttpListService::Mode::Busy);
            break;
        case MasterBehaviour::NotFound:
            service->SetMode(HttpListService::Mode::NotFound);
            break;
        case MasterBehaviour::Flood:
            service->SetMode(HttpListService::Mode::HugeUnmarked);
            break;
        // Both keep the service's initial mode; they differ only in the body given to the
        // constructor above.
        case MasterBehaviour::Normal:
        case MasterBehaviour::Nothing:
            break;
        }
        return farm.AddHttpService(std::move(service), port);
    }
    if (IsDoom3Family(options.game)) {
        return farm.AddService(std::make_unique<Doom3MasterService>(options.game, std::move(listed),
                                                                    options.masterBehaviour),
                               port);
    }
    return farm.AddService(std::make_unique<Quake3MasterService>(options.game, std::move(listed),
                                                                 options.masterStyle,
                                                                 options.masterBehaviour),
                           port);
}

// `master` has to be the farm index that StartMaster returned, since the address is looked up with
// it.
std::string MasterSummary(const LabOptions& options, const ServerFarm& farm, std::size_t master) {
    std::string text = ", master on " + farm.AddressOf(master);
    if (options.game == LabGame::ETQW) {
        // Replaces the text begun above instead of adding to it, as this master is reached by URL.
        text = ", list server http://" + farm.AddressOf(master) + "/ipgetter/";
    } else if (!IsDoom3Family(options.game)) {
        text += " (" + std::string(MasterStyleName(options.masterStyle)) + ")";
    }
    if (options.masterBehaviour != MasterBehaviour::Normal) {
        text += " answering " + std::string(MasterBehaviourName(options.masterBehaviour));
    }
    return text;
}

// The changes of a players script, read and checked against the fleet.
std::vector<PlayerChange> ReadPlayerScript(const std::string& file, std::size_t servers) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw LabUsageError("cannot read the players script " + file);
    }
    // istreambuf_iterator copies the raw characters; a formatted istream_iterator would skip the
    // line breaks that ParsePlayerScript splits on.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<PlayerChange> changes = ParsePlayerScript(text);
    for (const PlayerChange& change : changes) {
        // ParsePlayerScript cannot know the size of the fleet, so the upper bound is checked here:
        // with 100 servers, 99 is the last number accepted and 100 throws.
        if (change.server >= servers) {
            throw LabUsageError("the players script names server " + std::to_string(change.server) +
                                " of " + std::to_string(servers));
        }
    }
    return changes;
}

// Makes the script's changes at their times, on a thread of its own, until the lab stops.
class ScriptPlayer {
public:
    // The thread keeps a reference to the farm, which must outlive this object, but owns the
    // changes, which are moved into the lambda.
    ScriptPlayer(ServerFarm& farm, std::vector<PlayerChange> changes)
        : thread_([this, &farm, changes = std::move(changes)] { Play(farm, changes); }) {}
    // Setting the flag under the mutex keeps Play from missing the wake-up between testing it and
    // going to sleep. The lock must be released before join, because Play needs the mutex to
    // return from its wait.
    ~ScriptPlayer() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

private:
    void Play(ServerFarm& farm, const std::vector<PlayerChange>& changes) {
        // Each deadline is counted from this one start, so time spent in SetHumans does not add up
        // over a long script.
        const auto start = std::chrono::steady_clock::now();
        for (const PlayerChange& change : changes) {
            std::unique_lock lock(mutex_);
            // True means stopped, false means the time has come. A change whose time has already
            // passed is made at once, unless the stop flag is set.
            if (wake_.wait_until(lock, start + change.at, [this] { return stopped_; })) {
                return;
            }
            farm.SetHumans(change.server, change.humans);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    // Must stay the last member: the thread starts in the constructor and uses the mutex, the
    // condition variable and the flag, which have to be initialised by then.
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    // Signals are taken by sigwait below; block them before the farm's thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LabOptions options;
    try {
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        options = ParseLabOptions(args);
    } catch (const LabUsageError& e) {
        std::fprintf(stderr, "tarnwick-lab: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        // fputs reads up to a null character, so LabUsage must return a view of null-terminated
        // text.
        std::fputs(LabUsage().data(), stdout);
        return 0;
    }

    try {
        std::vector<SimServer> fleet = GenerateFleet(
            options.game, FleetOptions{options.servers, options.seed, options.silentPercent,
                                       options.brokenPercent, options.delayMs});
        if (!options.rconPassword.empty()) {
            for (SimServer& server : fleet) {
                server.rconPassword = options.rconPassword;
            }
        }
        std::vector<PlayerChange> script;
        // Read before the farm exists, so a bad script ends the run before a port is taken.
        if (!options.playersScript.empty()) {
            script = ReadPlayerScript(options.playersScript, fleet.size());
        }
        ServerFarm farm(options.host, options.faults);
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            // Zero is passed on unchanged for each server; adding i would ask for ports 1, 2 and
            // so on. With firstPort 27960, server 2 gets 27962. Adding the fleet before any
            // service keeps farm and fleet indexes equal, which the summary, the addresses file
            // and the script depend on.
            const int port = options.firstPort == 0 ? 0 : options.firstPort + static_cast<int>(i);
            farm.Add(fleet[i], static_cast<std::uint16_t>(port));
        }
        const auto start = std::chrono::steady_clock::now();
        farm.Start();
        const auto bindMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        std::string summary = Summary(options, fleet, farm, bindMs);
        if (options.masterPort >= 0) {
            // StartMaster comes after Start because ListServers copies the port of each server
            // from the farm.
            summary += MasterSummary(options, farm, StartMaster(options, farm));
        }
        // Only the fleet's indexes are written, so the master is left out. This happens before the
        // summary is printed, so whoever waits for that line can then read the file.
        if (!options.addressesFile.empty()) {
            std::string lines;
            for (std::size_t i = 0; i < fleet.size(); ++i) {
                lines += farm.AddressOf(i) + "\n";
            }
            WriteFileWhole(options.addressesFile, lines);
        }
        // The script's clock starts once every server answers.
        std::optional<ScriptPlayer> player;
        // `player` is declared after the farm, so an exception also joins its thread before the
        // farm is destroyed.
        if (!script.empty()) {
            player.emplace(farm, std::move(script));
        }
        std::fprintf(stderr, "%s\n", summary.c_str());

        int signal = 0;
        // A signal that arrived during the setup stays pending while blocked, and sigwait then
        // returns at once.
        sigwait(&stopSignals, &signal);
        // Ends the script thread first, so that it cannot call SetHumans on a farm that is
        // stopping.
        player.reset();
        farm.Stop();
    } catch (const std::exception& e) {
        // A players script that cannot be used ends here with status 1, while a bad command line
        // returns 2 above.
        std::fprintf(stderr, "tarnwick-lab: %s\n", e.what());
        return 1;
    }
    return 0;
}
