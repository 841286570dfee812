#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnwick::bench {

// The peak resident set of a process so far (VmHWM of /proc/PID/status), in bytes; 0 when the
// process is gone.
std::int64_t PeakResidentBytes(pid_t pid);

struct ChildRun {
    int exitStatus = -1;
    std::string output;         // what it wrote to standard output, unless that was discarded
    std::int64_t peakBytes = 0; // its own peak, sampled while it ran
};

// Runs a program with standard input from a file (none: /dev/null) and waits for it, sampling
// its peak resident set every few milliseconds. The kernel's own figure at exit (getrusage) is
// no use here: a child started from this process inherits this process's peak.
ChildRun RunMeasured(const std::vector<std::string>& args, const std::filesystem::path& input,
                     bool keepOutput, const std::vector<std::string>& environment);

} // namespace tarnwick::bench
