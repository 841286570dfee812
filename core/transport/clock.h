#pragma once

#include <chrono>
#include <cstdint>

namespace tarnwick {

// The millisecond clock that pings are measured with: monotonic, so a clock change cannot
// produce a negative or huge ping.
inline std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace tarnwick
