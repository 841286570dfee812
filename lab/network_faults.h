#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tarnwick::lab {

// What the simulated network does to the farm's UDP traffic: every reply is held back by the
// latency plus a random share of the jitter, and requests are lost at random. Random, but the
// same for the same seed: each draw depends only on the seed, the socket's index in the farm
// and how many requests that socket had seen before.
struct NetworkFaults {
    int latencyMs = 0;
    int jitterMs = 0;
    int lossPercent = 0;
    std::uint64_t seed = 1;

    bool Any() const { return latencyMs > 0 || jitterMs > 0 || lossPercent > 0; }
};

// Whether the n-th request (from 0) that reaches socket `slot` is lost on the way.
bool LosesRequest(const NetworkFaults& faults, std::size_t slot, std::uint64_t n);

// How long the network holds back the answer to that request: the latency and 0 to the
// jitter more, in microseconds.
std::chrono::microseconds NetworkDelay(const NetworkFaults& faults, std::size_t slot,
                                       std::uint64_t n);

} // namespace tarnwick::lab
