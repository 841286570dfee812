// tarnwick-lab: simulated game servers on loopback, for tests, demos and benchmarks.

#include "lab_options.h"
#include "server_farm.h"
#include "sim_server.h"
#include "whole_file.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <pthread.h>
#include <string>
#include <vector>

using namespace tarnwick::lab;

namespace {

std::string Summary(const LabOptions& options, const std::vector<SimServer>& fleet,
                    const ServerFarm& farm, long long bindMs) {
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
    return text;
}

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
        std::fputs(LabUsage().data(), stdout);
        return 0;
    }

    try {
        const std::vector<SimServer> fleet = GenerateFleet(
            options.game, FleetOptions{options.servers, options.seed, options.silentPercent,
                                       options.brokenPercent, options.delayMs});
        ServerFarm farm(options.host);
        for (std::size_t i = 0; i < fleet.size(); ++i) {
            const int port = options.firstPort == 0 ? 0 : options.firstPort + static_cast<int>(i);
            farm.Add(fleet[i], static_cast<std::uint16_t>(port));
        }
        const auto start = std::chrono::steady_clock::now();
        farm.Start();
        const auto bindMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        if (!options.addressesFile.empty()) {
            std::string lines;
            for (std::size_t i = 0; i < farm.Size(); ++i) {
                lines += farm.AddressOf(i) + "\n";
            }
            WriteFileWhole(options.addressesFile, lines);
        }
        std::fprintf(stderr, "%s\n", Summary(options, fleet, farm, bindMs).c_str());

        int signal = 0;
        sigwait(&stopSignals, &signal);
        farm.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwick-lab: %s\n", e.what());
        return 1;
    }
    return 0;
}
