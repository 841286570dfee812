#pragma once

#include "lab/lab_game.h"
#include "lab/master_listing.h"
#include "lab/network_faults.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick::lab {

// A command line the lab cannot run; what() is one line that names the problem.
class LabUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LabOptions {
    LabGame game = LabGame::Quake3;
    int servers = 100;
    int silentPercent = 0;
    int brokenPercent = 0;
    int delayMs = 800; // of the Slow servers
    std::uint64_t seed = 1;
    std::string host = "127.0.0.1";
    int firstPort = 27960;     // 0: every server on a free port
    std::string addressesFile; // empty: none written
    int masterPort = -1;       // the game's master beside the servers; -1: none, 0: a free port
    MasterStyle masterStyle = MasterStyle::Dpmaster; // Quake 3 family masters
    MasterBehaviour masterBehaviour = MasterBehaviour::Normal;
    NetworkFaults faults;      // its seed is the --seed
    std::string rconPassword;  // every server's; empty: each server's own seeded draw
    std::string playersScript; // a file of player counts over time (ParsePlayerScript); empty: none
    bool help = false;
};

// Parses the arguments after the program name; "--name value" and "--name=value" both work.
LabOptions ParseLabOptions(std::span<const std::string_view> args);

std::string_view LabUsage();

} // namespace tarnwick::lab
