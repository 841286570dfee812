#include "lab/network_faults.h"

#include "lab/prng.h"

namespace tarnwick::lab {
namespace {

// One independent stream per (seed, socket, request, purpose).
Prng DrawFor(const NetworkFaults& faults, std::size_t slot, std::uint64_t n,
             std::uint64_t purpose) {
    return Prng(Mix64(Mix64(Mix64(faults.seed ^ purpose) ^ slot) ^ n));
}

constexpr std::uint64_t kLoss = 0x6C6F7373;   // "loss"
constexpr std::uint64_t kJitter = 0x6A697474; // "jitt"

} // namespace

bool LosesRequest(const NetworkFaults& faults, std::size_t slot, std::uint64_t n) {
    if (faults.lossPercent <= 0) {
        return false;
    }
    return DrawFor(faults, slot, n, kLoss).Percent(faults.lossPercent);
}

std::chrono::microseconds NetworkDelay(const NetworkFaults& faults, std::size_t slot,
                                       std::uint64_t n) {
    std::chrono::microseconds delay = std::chrono::milliseconds(faults.latencyMs);
    if (faults.jitterMs > 0) {
        const auto most = std::chrono::microseconds(std::chrono::milliseconds(faults.jitterMs));
        delay += std::chrono::microseconds(static_cast<std::int64_t>(
            DrawFor(faults, slot, n, kJitter).Below(static_cast<std::uint64_t>(most.count()) + 1)));
    }
    return delay;
}

} // namespace tarnwick::lab
