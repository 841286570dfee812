#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// When a server was last played, by local calendar days before now (both in seconds since the
// Unix epoch): "today 21:14", "yesterday", "3 days ago". A time after today's date (a clock set
// back since) shows as its date and time, "2027-01-05 21:14".
std::string LastPlayedText(std::int64_t played, std::int64_t now);

// The time in UTC as ISO 8601, "2026-12-16T21:14:05Z".
std::string UtcTimeText(std::int64_t time);

} // namespace tarnwick
