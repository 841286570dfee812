/*
 * Steps through one line with a single position that moves forward as pieces are matched. Each
 * read that fails leaves its output untouched, so callers can preset defaults and chain reads with
 * &&.
 */
#include "core/servers/line_scanner.h"

#include <algorithm>
#include <climits>

namespace tarnwick {

namespace {
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

void LineScanner::Blanks() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) {
        ++pos_;
    }
}

bool LineScanner::Int(int& value) {
    Blanks();
    // Works on a copy, so a sign without digits leaves the position on the sign; blanks already
    // skipped stay skipped.
    std::size_t i = pos_;
    bool negative = false;
    if (i < line_.size() && (line_[i] == '+' || line_[i] == '-')) {
        negative = line_[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long magnitude = 0;
    for (; i < line_.size() && line_[i] >= '0' && line_[i] <= '9'; ++i) {
        // The cap at 2^32 stops long digit runs from overflowing, yet lies beyond the int range,
        // so the clamp below still saturates.
        magnitude = std::min<long long>(magnitude * 10 + (line_[i] - '0'), 1LL << 32);
    }
    if (i == digits) {
        return false;
    }
    pos_ = i;
    value = static_cast<int>(
        std::clamp<long long>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
    return true;
}

bool LineScanner::Literal(char c) {
    if (pos_ < line_.size() && line_[pos_] == c) {
        ++pos_;
        return true;
    }
    return false;
}

bool LineScanner::UntilQuote(std::string& text, std::size_t maxLength) {
    const std::size_t quote = std::min(line_.find('"', pos_), line_.size());
    if (quote == pos_) {
        return false;
    }
    text.assign(line_.substr(pos_, std::min(quote - pos_, maxLength)));
    // Stops on the quote itself; the caller takes it with Literal.
    pos_ = quote;
    return true;
}

} // namespace tarnwick
