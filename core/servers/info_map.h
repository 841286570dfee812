#pragma once

#include "core/text/ascii_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// A text-to-text map with lower-cased keys. Pairs keep the order they were first stored in,
// so walking them by index is stable and costs one step per pair.
class InfoMap {
public:
    using Pair = std::pair<std::string, std::string>;

    void SetAt(std::string_view key, std::string value);
    void SetInt(std::string_view key, int value);
    void SetFlag(std::string_view key, int value); // the low 8 bits, so true is "1"

    std::string Get(std::string_view key, std::string_view fallback) const;
    // The value, or the fallback text when the key is missing, read like atoi (leading blanks,
    // a sign, digits; 0 without digits). Out-of-range numbers saturate. The key is not
    // lower-cased: callers pass lower-case literals.
    int GetInt(std::string_view key, std::string_view fallback) const;
    bool GetBool(std::string_view key, std::string_view fallback) const {
        return GetInt(key, fallback) != 0;
    }
    bool Contains(std::string_view key) const;

    int GetCount() const { return static_cast<int>(pairs_.size()); }
    std::optional<Pair> GetPair(int index) const;
    const std::vector<Pair>& Pairs() const { return pairs_; }

    // Stores every pair of other; pairs this map has and other lacks stay.
    void MergeFrom(const InfoMap& other);
    // Removes the pair under the lower-cased key; the others keep their order. False when there
    // was none.
    bool Remove(std::string_view key);
    void Clear();
    void Reserve(std::size_t pairs) { pairs_.reserve(pairs); }

    bool operator==(const InfoMap& other) const;

private:
    // Small maps (a player, a favourite list) are searched linearly; larger ones get an index.
    static constexpr std::size_t kIndexFrom = 12;

    std::string* Find(std::string_view lowerKey);
    const std::string* Find(std::string_view lowerKey) const;
    // Where the key is or would go in the index.
    std::vector<std::uint32_t>::const_iterator LowerBound(std::string_view lowerKey) const;
    void BuildIndex();

    std::vector<Pair> pairs_;
    // The positions of the pairs in the order of their keys: the keys are held once, in the
    // pairs, which matters with tens of thousands of servers of some thirty pairs each.
    std::vector<std::uint32_t> index_;
};

} // namespace tarnwick
