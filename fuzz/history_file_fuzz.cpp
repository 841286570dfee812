// Any bytes as the file of recently played servers. What parses is written back to a text that
// reads to the same records, and every record's time makes a text.
#include "core/history/history_file.h"
#include "core/history/last_played_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Larger inputs only make each run slower.
constexpr std::size_t kMaxInput = 1 << 18;

bool SameRecords(const tarnwick::PlayHistory& a, const tarnwick::PlayHistory& b) {
    if (a.Records().size() != b.Records().size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.Records().size(); ++i) {
        const tarnwick::PlayRecord& x = a.Records()[i];
        const tarnwick::PlayRecord& y = b.Records()[i];
        if (x.game != y.game || x.host != y.host || x.port != y.port || x.name != y.name ||
            x.map != y.map || x.time != y.time) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<tarnwick::PlayHistory> history = tarnwick::ParseHistory(bytes);
    if (!history) {
        return 0;
    }
    const std::optional<tarnwick::PlayHistory> again =
        tarnwick::ParseHistory(tarnwick::HistoryText(*history));
    if (!again || !SameRecords(*history, *again)) {
        std::abort();
    }
    for (const tarnwick::PlayRecord& record : history->Records()) {
        if (tarnwick::LastPlayedText(record.time, 0).empty() ||
            tarnwick::UtcTimeText(record.time).empty()) {
            std::abort();
        }
    }
    return 0;
}
