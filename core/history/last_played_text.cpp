/*
 * Turns times in seconds into short texts for display. Both public functions split the time into
 * calendar fields and let Format print them. LastPlayedText works in local time and first reduces
 * both times to day numbers, so its wording follows the calendar date and not the hours elapsed.
 */
#include "core/history/last_played_text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace tarnwick {

namespace {

std::tm LocalTime(std::int64_t time) {
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// Days since the epoch of the tm's calendar date.
std::int64_t DayNumber(const std::tm& date) {
    using namespace std::chrono;
    // A time far outside the calendar's years (a spoilt file) is held at its ends.
    const auto number = std::clamp<long long>(date.tm_year + 1900LL, -32767, 32767);
    const year_month_day day{year{static_cast<int>(number)},
                             month{static_cast<unsigned>(date.tm_mon + 1)},
                             std::chrono::day{static_cast<unsigned>(date.tm_mday)}};
    // Consecutive dates differ by exactly one here, across month ends and clock changes too: 1
    // March 2026 less 28 February 2026 gives 1.
    return sys_days(day).time_since_epoch().count();
}

std::string Format(const char* pattern, const std::tm& time) {
    std::array<char, 64> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), pattern, &time);
    return std::string(text.data(), length);
}

} // namespace

std::string LastPlayedText(std::int64_t played, std::int64_t now) {
    const std::tm then = LocalTime(played);
    const std::int64_t days = DayNumber(LocalTime(now)) - DayNumber(then);
    if (days == 0) {
        return Format("today %H:%M", then);
    }
    // Played at 23:50 and asked at 00:10 gives 1, so "yesterday" after only twenty minutes.
    if (days == 1) {
        return "yesterday";
    }
    if (days > 1) {
        return std::to_string(days) + " days ago";
    }
    // Only a negative difference gets here.
    return Format("%Y-%m-%d %H:%M", then);
}

std::string UtcTimeText(std::int64_t time) {
    const auto seconds = static_cast<std::time_t>(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return Format("%Y-%m-%dT%H:%M:%SZ", utc);
}

} // namespace tarnwick
