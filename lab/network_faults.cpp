/*
 * Decides the loss and delay of each simulated request without keeping any state. Every random
 * draw comes from a fresh generator seeded by the fault seed, the socket, the request number and a
 * purpose, so results do not depend on the order of calls. NetworkDelay builds on BaseDelay.
 */
#include "lab/network_faults.h"

#include "lab/prng.h"

namespace tarnwick::lab {
namespace {

// One independent stream per (seed, socket, request, purpose).
Prng DrawFor(const NetworkFaults& faults, std::size_t slot, std::uint64_t n,
             std::uint64_t purpose) {
    // Mixing between the steps keeps pairs apart: a plain XOR would give slot 1, request 2 the
    // same stream as slot 2, request 1.
    return Prng(Mix64(Mix64(Mix64(faults.seed ^ purpose) ^ slot) ^ n));
}

constexpr std::uint64_t kLoss = 0x6C6F7373;   // "loss"
constexpr std::uint64_t kJitter = 0x6A697474; // "jitt"
constexpr std::uint64_t kSpread = 0x73707264; // "sprd"

std::chrono::microseconds UpTo(Prng draw, int milliseconds) {
    const auto most = std::chrono::microseconds(std::chrono::milliseconds(milliseconds));
    // The + 1 makes the limit itself reachable: 5 ms gives 0 to 5000 microseconds.
    return std::chrono::microseconds(
        static_cast<std::int64_t>(draw.Below(static_cast<std::uint64_t>(most.count()) + 1)));
}

} // namespace

bool LosesRequest(const NetworkFaults& faults, std::size_t slot, std::uint64_t n) {
    if (faults.lossPercent <= 0) {
        return false;
    }
    return DrawFor(faults, slot, n, kLoss).Percent(faults.lossPercent);
}

std::chrono::microseconds BaseDelay(const NetworkFaults& faults, std::size_t slot) {
    std::chrono::microseconds delay = std::chrono::milliseconds(faults.latencyMs);
    if (faults.spreadMs > 0) {
        // The request number is fixed at 0, so a socket gets the same share every time.
        delay += UpTo(DrawFor(faults, slot, 0, kSpread), faults.spreadMs);
    }
    return delay;
}

std::chrono::microseconds NetworkDelay(const NetworkFaults& faults, std::size_t slot,
                                       std::uint64_t n) {
    std::chrono::microseconds delay = BaseDelay(faults, slot);
    if (faults.jitterMs > 0) {
        delay += UpTo(DrawFor(faults, slot, n, kJitter), faults.jitterMs);
    }
    // n counts from 0, so spikeEvery 3 hits n = 2, 5, 8.
    if (faults.spikeEvery > 0 && (n + 1) % static_cast<std::uint64_t>(faults.spikeEvery) == 0) {
        delay += std::chrono::milliseconds(faults.spikeMs);
    }
    return delay;
}

} // namespace tarnwick::lab
