#pragma once

#include "core/games/launch_plan.h"

#include <string>
#include <sys/types.h>

namespace tarnwick {

struct ProcessStartResult {
    bool started = false;
    pid_t pid = -1;
    std::string program; // the full path that was run (or could not be)
    int error = 0;       // errno of the failure
};

// Starts the plan's program with its argument vector and no shell: in the plan's working
// directory, in a session of its own (so it outlives the browser and its terminal), with
// standard input from /dev/null, no other inherited descriptors, default signal handling and
// this process's environment. With firstProcessorOnly the game runs only on the first
// processor this thread may use, from its first instruction on (when that binding cannot be
// made, it runs unbound). A relative program is taken from the browser's working directory.
// The ended game is reaped in the background.
ProcessStartResult StartProcess(const LaunchPlan& plan);

} // namespace tarnwick
