#pragma once

#include <span>

namespace tarnwick {

// What the pings of a server's last query gave: a refresh may take several samples, and the
// record's ping is then their median. A server that never answered lost its one sample.
struct PingSamples {
    int sent = 0; // samples taken (the query's own round trip is the first); 0: none yet
    int lost = 0; // of those, the ones that never came back
    int min = -1; // the fastest and slowest that came back; -1 when none did
    int max = -1;

    // The share lost, 0 to 1; 0 while none were taken.
    double Loss() const { return sent > 0 ? static_cast<double>(lost) / sent : 0.0; }
    int LossPercent() const;

    bool operator==(const PingSamples&) const = default;
};

// The median of the round trips that came back; of an even count the lower middle one, so that
// it is always a measured value. -1 for none. The span is reordered.
int MedianPing(std::span<int> roundTrips);

// The summary of the round trips that came back and the count of those lost.
PingSamples SummariseSamples(std::span<const int> roundTrips, int lost);

} // namespace tarnwick
