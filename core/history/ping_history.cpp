/*
 * Keeps time-ordered ping points per server and converts the whole history to and from a compact
 * binary form. PingHistoryBytes first gathers the distinct map names, then writes them ahead of
 * the servers, so that a point can refer to its map by index. ParsePingHistory reads the same
 * fields in the same order through Reader and rebuilds the history with Add, giving up at the
 * first fault. Writer and parser must change together, field widths included.
 */
#include "core/history/ping_history.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tarnwick {

namespace {

constexpr std::string_view kMagic = "TWPH";
constexpr std::uint8_t kVersion = 1;
constexpr int kMaxCount = std::numeric_limits<std::uint16_t>::max();

// Writes the lowest byte first: 300 in two bytes becomes 2C 01. Bits above the given width are
// dropped, so callers clamp values that might not fit.
void PutUnsigned(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutText(std::string& out, std::string_view text) {
    // The length goes into two bytes, so a longer text is cut at 65,535 bytes; otherwise the
    // length written would not match the bytes that follow.
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxCount);
    PutUnsigned(out, length, 2);
    out.append(text.substr(0, length));
}

int Clamped(int value, int low, int high) {
    return std::clamp(value, low, high);
}

// Reads the file's numbers and texts; every read checks the bytes left first.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint64_t> Unsigned(int bytes) {
        // at_ never passes the size, so this subtraction cannot wrap, and a failed read leaves at_
        // where it was.
        if (bytes_.size() - at_ < static_cast<std::size_t>(bytes)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // Without the cast to unsigned char, a byte of 80 or more (hex) could be negative as a
            // char and would set all the higher bits of the value.
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + i]))
                     << (8 * i);
        }
        at_ += static_cast<std::size_t>(bytes);
        return value;
    }
    std::optional<std::string_view> Text() {
        const std::optional<std::uint64_t> length = Unsigned(2);
        if (!length || bytes_.size() - at_ < *length) {
            return std::nullopt;
        }
        // A view into the input, not a copy: it holds only as long as the bytes given to the
        // Reader.
        const std::string_view text = bytes_.substr(at_, *length);
        at_ += *length;
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Returns nullopt so that a caller can set the reason and leave in one statement.
std::nullopt_t Fail(std::string* error, const char* why) {
    if (error != nullptr) {
        *error = why;
    }
    return std::nullopt;
}

} // namespace

void PingHistory::Add(const std::string& addressKey, PingPoint point) {
    std::vector<PingPoint>& points = servers_[addressKey];
    // Finds the first point later than the new one, so a point of equal time goes after those
    // already held: 20 added to 10, 20, 30 lands just before 30.
    const auto at = std::upper_bound(
        points.begin(), points.end(), point.time,
        [](std::int64_t time, const PingPoint& other) { return time < other.time; });
    points.insert(at, std::move(point));
    if (points.size() > kMaxPoints) {
        // With 201 points the first one goes. A point older than all of a full server's 200 is
        // therefore dropped as soon as it is added.
        points.erase(points.begin(), points.end() - static_cast<std::ptrdiff_t>(kMaxPoints));
    }
}

const std::vector<PingPoint>& PingHistory::Of(std::string_view addressKey) const {
    // Static, so that the reference returned for an unknown server stays valid after the call.
    static const std::vector<PingPoint> kNone;
    const auto found = servers_.find(addressKey);
    return found != servers_.end() ? found->second : kNone;
}

void PingHistory::ForgetOld(std::int64_t now) {
    std::erase_if(servers_, [now](const auto& server) {
        // The points are in time order, so the last is the newest; the empty test must come first
        // because back() needs an element. A point exactly 30 days old still keeps its server.
        return server.second.empty() || server.second.back().time < now - kForgetSeconds;
    });
}

std::string PingHistoryBytes(const PingHistory& history) {
    // Maps repeat from point to point: each name is written once and points name its index.
    std::vector<std::string_view> maps;
    std::unordered_map<std::string_view, std::uint32_t> mapIndex;
    for (const auto& [key, points] : history.Servers()) {
        for (const PingPoint& point : points) {
            const std::string_view map = std::string_view(point.map).substr(0, kMaxCount);
            // The index is the size before push_back, which is the place the name then takes.
            // emplace changes nothing for a name already there, so a repeat keeps its first index.
            // The views point into the history's own strings, which must stay unchanged until the
            // bytes are built.
            if (mapIndex.emplace(map, static_cast<std::uint32_t>(maps.size())).second) {
                maps.push_back(map);
            }
        }
    }
    std::string out(kMagic);
    PutUnsigned(out, kVersion, 1);
    PutUnsigned(out, maps.size(), 4);
    for (const std::string_view map : maps) {
        PutText(out, map);
    }
    PutUnsigned(out, history.Servers().size(), 4);
    for (const auto& [key, points] : history.Servers()) {
        PutText(out, key);
        PutUnsigned(out, points.size(), 2);
        for (const PingPoint& point : points) {
            PutUnsigned(out, static_cast<std::uint64_t>(point.time), 8);
            // Clamping keeps a value from wrapping in its field: a ping of 70000 is written as
            // 65535, and a player count of -1 as 0 instead of 65535.
            PutUnsigned(out, static_cast<std::uint64_t>(Clamped(point.ping, 0, kMaxCount)), 2);
            PutUnsigned(out, static_cast<std::uint64_t>(Clamped(point.lossPercent, 0, 100)), 1);
            PutUnsigned(out, static_cast<std::uint64_t>(Clamped(point.humans, 0, kMaxCount)), 2);
            PutUnsigned(out, static_cast<std::uint64_t>(Clamped(point.bots, 0, kMaxCount)), 2);
            // The name is cut just as it was when the index was built; at() would throw for an
            // overlong name looked up whole.
            PutUnsigned(out, mapIndex.at(std::string_view(point.map).substr(0, kMaxCount)), 4);
        }
    }
    return out;
}

std::optional<PingHistory> ParsePingHistory(std::string_view bytes, std::string* error) {
    if (!bytes.starts_with(kMagic)) {
        return Fail(error, "it is not a ping history file");
    }
    Reader reader(bytes.substr(kMagic.size()));
    const std::optional<std::uint64_t> version = reader.Unsigned(1);
    if (!version || *version != kVersion) {
        return Fail(error, "it is of a version this Tarnwick does not read");
    }
    const std::optional<std::uint64_t> mapCount = reader.Unsigned(4);
    if (!mapCount) {
        return Fail(error, "it ends early");
    }
    std::vector<std::string_view> maps;
    // The count comes from the file and nothing is reserved from it, so one that is too large
    // merely ends at the first read that fails.
    for (std::uint64_t i = 0; i < *mapCount; ++i) {
        const std::optional<std::string_view> map = reader.Text();
        if (!map) {
            return Fail(error, "it ends early");
        }
        maps.push_back(*map);
    }
    const std::optional<std::uint64_t> serverCount = reader.Unsigned(4);
    if (!serverCount) {
        return Fail(error, "it ends early");
    }
    PingHistory history;
    for (std::uint64_t s = 0; s < *serverCount; ++s) {
        const std::optional<std::string_view> key = reader.Text();
        const std::optional<std::uint64_t> count = reader.Unsigned(2);
        if (!key || !count) {
            return Fail(error, "it ends early");
        }
        // Refusing a count of zero also makes the next test work: every server accepted so far has
        // at least one point, so a non-empty Of means the key came before.
        if (key->empty() || *count == 0 || *count > PingHistory::kMaxPoints) {
            return Fail(error, "a server has no address or a wrong number of points");
        }
        if (!history.Of(*key).empty()) {
            return Fail(error, "a server is in it twice");
        }
        for (std::uint64_t p = 0; p < *count; ++p) {
            const auto time = reader.Unsigned(8);
            const auto ping = reader.Unsigned(2);
            const auto loss = reader.Unsigned(1);
            const auto humans = reader.Unsigned(2);
            const auto bots = reader.Unsigned(2);
            const auto map = reader.Unsigned(4);
            if (!time || !ping || !loss || !humans || !bots || !map) {
                return Fail(error, "it ends early");
            }
            // With no maps in the file every index is out of range, so a point cannot be read
            // without at least one map entry, even if its name is empty.
            if (*loss > 100 || *map >= maps.size()) {
                return Fail(error, "a point holds a value out of range");
            }
            // Add sorts by time, so the points need not be in order in the file.
            history.Add(std::string(*key),
                        {static_cast<std::int64_t>(*time), static_cast<int>(*ping),
                         static_cast<int>(*loss), static_cast<int>(*humans),
                         static_cast<int>(*bots), std::string(maps[*map])});
        }
    }
    if (!reader.AtEnd()) {
        return Fail(error, "it has bytes after its last server");
    }
    return history;
}

} // namespace tarnwick
