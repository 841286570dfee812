#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnwick::bench {

// A game server address as the lab lists it.
struct LabAddress {
    std::string host;
    std::uint16_t port = 0;
};

// Simulated servers on loopback in tarnwick-lab processes of their own, so that the figures of
// the process under test are its own. Large fleets are split over several processes, each
// within the open-file limit and each on a loopback address of its own (127.0.0.2, 127.0.0.3,
// ...), so that no address runs out of free ports and ports other programs hold on 127.0.0.1
// are in nobody's way. Stops them when destroyed.
class LabFleet {
public:
    // labArgs are tarnwick-lab's options besides --servers, --host, --port, --seed and
    // --addresses (e.g. {"--game", "quake3", "--silent", "20"}). Throws std::runtime_error when
    // a lab does not start; the message names the lab's log, which is then kept.
    LabFleet(const std::string& labProgram, int servers, std::vector<std::string> labArgs,
             std::uint64_t seed = 1);

    // The address of the first lab, where one started with --master-port has its master.
    static std::string FirstHost();
    ~LabFleet();
    LabFleet(const LabFleet&) = delete;
    LabFleet& operator=(const LabFleet&) = delete;

    const std::vector<LabAddress>& Addresses() const { return addresses_; }
    // One "host:port" line per server, as tarnwick-cli reads them.
    const std::filesystem::path& AddressFile() const { return addressFile_; }

private:
    void Stop();

    std::filesystem::path dir_;
    bool keepLogs_ = false;
    std::filesystem::path addressFile_;
    std::vector<pid_t> labs_;
    std::vector<LabAddress> addresses_;
};

} // namespace tarnwick::bench
