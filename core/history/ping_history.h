#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One refresh of one server as its history keeps it.
struct PingPoint {
    std::int64_t time = 0; // seconds since 1970 (UTC)
    int ping = 9999;       // the median of the samples that came back; 9999 when none did
    int lossPercent = 0;   // share of the samples lost, 0 to 100
    int humans = 0;
    int bots = 0;
    std::string map;

    bool operator==(const PingPoint&) const = default;
};

// The ping and player history of one game's servers, by address key ("host:port"), each
// server's points oldest first.
class PingHistory {
public:
    // Points kept per server; the oldest go first.
    static constexpr std::size_t kMaxPoints = 200;
    // A server whose newest point is older than this is forgotten.
    static constexpr std::int64_t kForgetSeconds = 30 * 24 * 60 * 60;

    // Adds a point after the server's others (a point older than its last is placed in time
    // order), dropping the oldest beyond kMaxPoints.
    void Add(const std::string& addressKey, PingPoint point);
    // The server's points, oldest first; empty when it has none.
    const std::vector<PingPoint>& Of(std::string_view addressKey) const;
    // Forgets the servers not seen since now - kForgetSeconds.
    void ForgetOld(std::int64_t now);

    const std::map<std::string, std::vector<PingPoint>, std::less<>>& Servers() const {
        return servers_;
    }
    bool Empty() const { return servers_.empty(); }
    bool operator==(const PingHistory&) const = default;

private:
    std::map<std::string, std::vector<PingPoint>, std::less<>> servers_;
};

// The file's bytes: "TWPH", a version byte, the map names once each, then each server's key
// and points (little-endian numbers, a point 19 bytes), so that 5,000 servers of 200 points
// load in one pass without parsing text.
std::string PingHistoryBytes(const PingHistory& history);
// The history those bytes hold; nothing, with why in error when given, when they are not such a
// file or hold anything out of range (a point beyond kMaxPoints, an unknown map, loss over
// 100 %, bytes left over).
std::optional<PingHistory> ParsePingHistory(std::string_view bytes, std::string* error = nullptr);

} // namespace tarnwick
