#pragma once

// Making the process short of descriptors, to see what code does when it cannot have one. Run
// it in a child process (see child_process.h), or put the old limit back soon after (the
// descriptors that filled the gaps stay open).

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <system_error>

namespace tarnwick::test {

// Leaves this process room for exactly `room` more descriptors: the numbers below the highest
// open one are all taken (by /dev/null) and the limit lies just above. Returns the old limit.
//
// UndefinedBehaviorSanitizer opens descriptors of its own the first time it checks a type;
// the reason the code under test gives (no descriptor left) is read once before they go.
inline rlimit LeaveRoomFor(int room) {
    [[maybe_unused]] const std::string reason =
        std::error_code(EMFILE, std::generic_category()).message();
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit lowered = old;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1 + room);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    return old;
}

} // namespace tarnwick::test
