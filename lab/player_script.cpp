/*
 * Parses the players script line by line into changes and sorts them by time, the order in which a
 * player can wait for them one after another. The first malformed line aborts the whole parse.
 */
#include "lab/player_script.h"

#include "lab/lab_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>

namespace tarnwick::lab {

std::vector<PlayerChange> ParsePlayerScript(std::string_view text) {
    std::vector<PlayerChange> changes;
    std::istringstream lines{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first.starts_with('#')) {
            continue;
        }
        double seconds = -1;
        long long server = -1;
        int humans = -2;
        std::string rest;
        const auto [end, error] =
            std::from_chars(first.data(), first.data() + first.size(), seconds);
        // from_chars must consume the whole word, so "2.5x" fails. It also accepts "nan", which
        // would pass both range comparisons, hence isfinite. Reading a fourth word successfully is
        // an error too.
        if (error != std::errc() || end != first.data() + first.size() || !std::isfinite(seconds) ||
            seconds < 0 || seconds > 86400 || !(words >> server >> humans) || (words >> rest) ||
            server < 0 || humans < -1) {
            throw LabUsageError("players script line " + std::to_string(number) +
                                " is not \"SECONDS SERVER HUMANS\"");
        }
        // Rounds to the nearest millisecond: 2.5 becomes 2500.
        changes.push_back({std::chrono::milliseconds(std::llround(seconds * 1000)),
                           static_cast<std::size_t>(server), humans});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const PlayerChange& a, const PlayerChange& b) { return a.at < b.at; });
    return changes;
}

} // namespace tarnwick::lab
