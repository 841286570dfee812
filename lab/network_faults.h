#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tarnwick::lab {

// What the simulated network does to the farm's UDP traffic: every reply is held back by the
// latency, the socket's own share of the spread, a random share of the jitter and, for every
// spikeEvery-th request a socket receives, the spike; requests are lost at random. Random, but
// the same for the same seed: each draw depends only on the seed, the socket's index in the
// farm and (but for the spread) how many requests that socket had seen before.
struct NetworkFaults {
    int latencyMs = 0;
    int jitterMs = 0;
    int lossPercent = 0;
    int spreadMs = 0;   // each socket's latency is 0 to this much more, drawn once
    int spikeEvery = 0; // 0: no spikes; N: the N-th, 2N-th, ... request of each socket
    int spikeMs = 300;
    std::uint64_t seed = 1;

    bool Any() const {
        return latencyMs > 0 || jitterMs > 0 || lossPercent > 0 || spreadMs > 0 ||
               (spikeEvery > 0 && spikeMs > 0);
    }
};

// Whether the n-th request (from 0) that reaches socket `slot` is lost on the way.
bool LosesRequest(const NetworkFaults& faults, std::size_t slot, std::uint64_t n);

// The least the network holds back the answers of socket `slot`: the latency and its spread.
std::chrono::microseconds BaseDelay(const NetworkFaults& faults, std::size_t slot);

// How long the network holds back the answer to that request: the base delay, 0 to the jitter
// more, and the spike when the request is one, in microseconds.
std::chrono::microseconds NetworkDelay(const NetworkFaults& faults, std::size_t slot,
                                       std::uint64_t n);

} // namespace tarnwick::lab
