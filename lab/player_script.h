#pragma once

#include <chrono>
#include <string_view>
#include <vector>

namespace tarnwick::lab {

// From `at` after the lab started, server number `server` (0 the first) reports `humans` human
// players.
struct PlayerChange {
    std::chrono::milliseconds at{0};
    std::size_t server = 0;
    int humans = 0;
};

// A script of player counts over time: one change a line, "SECONDS SERVER HUMANS" (SECONDS may
// have a fraction, such as 2.5; HUMANS -1 goes back to the generated players); blank lines and
// lines starting with '#' are skipped. The changes come back in time order (a tie keeps line
// order). Throws LabUsageError naming the line that is not such a change.
std::vector<PlayerChange> ParsePlayerScript(std::string_view text);

} // namespace tarnwick::lab
