// Any bytes as a ping history file. What parses holds at most the kept number of points per
// server in time order, and is written back to bytes that read to the same history.
#include "core/history/ping_history.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Larger inputs only make each run slower.
constexpr std::size_t kMaxInput = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<tarnwick::PingHistory> history = tarnwick::ParsePingHistory(bytes);
    if (!history) {
        return 0;
    }
    for (const auto& [key, points] : history->Servers()) {
        if (key.empty() || points.empty() || points.size() > tarnwick::PingHistory::kMaxPoints ||
            !std::is_sorted(points.begin(), points.end(),
                            [](const auto& a, const auto& b) { return a.time < b.time; })) {
            std::abort();
        }
    }
    const std::optional<tarnwick::PingHistory> again =
        tarnwick::ParsePingHistory(tarnwick::PingHistoryBytes(*history));
    if (!again || !(*again == *history)) {
        std::abort();
    }
    return 0;
}
