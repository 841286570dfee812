/*
 * Stores pairs in the order they arrive and looks them up by lower-cased key. While the map is
 * small, a lookup walks the pairs; once it has grown, a binary search runs over a list of pair
 * positions sorted by key. That list is either empty, which selects the walk, or holds one
 * position per pair, so whatever adds or drops a pair must update both.
 */
#include "core/servers/info_map.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

void InfoMap::SetAt(std::string_view key, std::string value) {
    std::string lower = ToLowerAscii(key);
    // Overwriting keeps the key and its place, so the index needs no change, and keys stay unique.
    if (std::string* existing = Find(lower)) {
        *existing = std::move(value);
        return;
    }
    // The + 1 counts the pair about to be stored: with 11 pairs held, the twelfth first indexes
    // those 11, then goes in below as position 11.
    if (index_.empty() && pairs_.size() + 1 >= kIndexFrom) {
        BuildIndex();
    }
    if (!index_.empty()) {
        // Must run before the append: the size is the new pair's position only until then, and the
        // append moves the key out of lower.
        index_.insert(LowerBound(lower), static_cast<std::uint32_t>(pairs_.size()));
    }
    pairs_.emplace_back(std::move(lower), std::move(value));
}

// Sorts positions rather than pairs, so the stored order survives: keys "b", "a" give the index 1,
// 0.
void InfoMap::BuildIndex() {
    index_.resize(pairs_.size());
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        index_[i] = static_cast<std::uint32_t>(i);
    }
    std::sort(index_.begin(), index_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return pairs_[a].first < pairs_[b].first;
    });
}

std::vector<std::uint32_t>::const_iterator InfoMap::LowerBound(std::string_view lowerKey) const {
    return std::lower_bound(index_.begin(), index_.end(), lowerKey,
                            [this](std::uint32_t at, std::string_view key) {
                                return std::string_view(pairs_[at].first) < key;
                            });
}

void InfoMap::SetInt(std::string_view key, int value) {
    SetAt(key, std::to_string(value));
}

void InfoMap::SetFlag(std::string_view key, int value) {
    // The mask wraps rather than saturates: 256 is stored as "0" and -1 as "255".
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
    const auto found = LowerBound(lowerKey);
    // LowerBound gives the first key not less than the one sought, which may be another key or the
    // end, so both are checked, the end first.
    return found == index_.end() || pairs_[*found].first != lowerKey ? nullptr
                                                                     : &pairs_[*found].second;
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
    if (!index_.empty()) {
        // Later pairs move down one place.
        const auto removed = static_cast<std::uint32_t>(found - pairs_.begin());
        // Has to happen while the pair is still in place, since LowerBound reads the keys through
        // the positions.
        index_.erase(LowerBound(lower));
        for (std::uint32_t& at : index_) {
            // With position 2 removed, entries 3 and 4 become 2 and 3, while 0 and 1 stay.
            at -= at > removed ? 1 : 0;
        }
    }
    pairs_.erase(found);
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
    // Keys are unique, so equal sizes and a match for each pair here prove equality; the order of
    // the pairs doesn't count.
    return std::all_of(pairs_.begin(), pairs_.end(), [&other](const Pair& pair) {
        const std::string* value = other.Find(pair.first);
        return value && *value == pair.second;
    });
}

} // namespace tarnwick
