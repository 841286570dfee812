/*
 * Reduces the round trips of a query to a median, a range and a loss figure.
 */
#include "core/servers/ping_samples.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

int PingSamples::LossPercent() const {
    // Rounds to the nearest percent: 2 lost of 3 gives 67.
    return static_cast<int>(std::lround(Loss() * 100));
}

int MedianPing(std::span<int> roundTrips) {
    if (roundTrips.empty()) {
        return -1;
    }
    // For four samples this is index 1, the second smallest; nth_element puts the right value
    // there without a full sort.
    const auto middle =
        roundTrips.begin() + static_cast<std::ptrdiff_t>((roundTrips.size() - 1) / 2);
    std::nth_element(roundTrips.begin(), middle, roundTrips.end());
    return *middle;
}

PingSamples SummariseSamples(std::span<const int> roundTrips, int lost) {
    PingSamples summary;
    summary.sent = static_cast<int>(roundTrips.size()) + lost;
    summary.lost = lost;
    // minmax_element has nothing to point at in an empty span; skipping it leaves both at -1.
    if (!roundTrips.empty()) {
        const auto [least, most] = std::minmax_element(roundTrips.begin(), roundTrips.end());
        summary.min = *least;
        summary.max = *most;
    }
    return summary;
}

} // namespace tarnwick
