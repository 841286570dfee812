#include "servers/info_map.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace tarnwick {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

int ParseLeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value =
            std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void InfoMap::SetAt(std::string_view key, std::string value) {
    std::string lower = ToLowerAscii(key);
    if (std::string* existing = Find(lower)) {
        *existing = std::move(value);
        return;
    }
    if (!index_.empty() || pairs_.size() + 1 >= kIndexFrom) {
        if (index_.empty()) {
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                index_.emplace(pairs_[i].first, i);
            }
        }
        index_.emplace(lower, pairs_.size());
    }
    pairs_.emplace_back(std::move(lower), std::move(value));
}

void InfoMap::SetInt(std::string_view key, int value) {
    SetAt(key, std::to_string(value));
}

void InfoMap::SetFlag(std::string_view key, int value) {
    SetInt(key, value & 0xFF);
}

const std::string* InfoMap::Find(std::string_view lowerKey) const {
    if (index_.empty()) {
        for (const auto& [key, value] : pairs_) {
            if (key == lowerKey) {
                return &value;
            }
        }
        return nullptr;
    }
    const auto found = index_.find(lowerKey);
    return found == index_.end() ? nullptr : &pairs_[found->second].second;
}

std::string* InfoMap::Find(std::string_view lowerKey) {
    return const_cast<std::string*>(std::as_const(*this).Find(lowerKey));
}

std::string InfoMap::Get(std::string_view key, std::string_view fallback) const {
    const std::string* value = Find(ToLowerAscii(key));
    return value ? *value : std::string(fallback);
}

int InfoMap::GetInt(std::string_view key, std::string_view fallback) const {
    const std::string* value = Find(key);
    return ParseLeadingInt(value ? std::string_view(*value) : fallback);
}

bool InfoMap::Contains(std::string_view key) const {
    return Find(ToLowerAscii(key)) != nullptr;
}

std::optional<InfoMap::Pair> InfoMap::GetPair(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= pairs_.size()) {
        return std::nullopt;
    }
    return pairs_[static_cast<std::size_t>(index)];
}

void InfoMap::MergeFrom(const InfoMap& other) {
    for (const auto& [key, value] : other.pairs_) {
        SetAt(key, value);
    }
}

bool InfoMap::Remove(std::string_view key) {
    const std::string lower = ToLowerAscii(key);
    const auto found = std::find_if(pairs_.begin(), pairs_.end(),
                                    [&lower](const Pair& pair) { return pair.first == lower; });
    if (found == pairs_.end()) {
        return false;
    }
    pairs_.erase(found);
    // Later pairs moved down one place: index them anew.
    if (!index_.empty()) {
        index_.clear();
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            index_.emplace(pairs_[i].first, i);
        }
    }
    return true;
}

void InfoMap::Clear() {
    pairs_.clear();
    index_.clear();
}

bool InfoMap::operator==(const InfoMap& other) const {
    if (pairs_.size() != other.pairs_.size()) {
        return false;
    }
    return std::all_of(pairs_.begin(), pairs_.end(), [&other](const Pair& pair) {
        const std::string* value = other.Find(pair.first);
        return value && *value == pair.second;
    });
}

} // namespace tarnwick
