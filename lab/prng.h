#pragma once

#include <cstdint>
#include <span>

namespace tarnwick::lab {

// splitmix64 finaliser: spreads any 64-bit value over all bits.
constexpr std::uint64_t Mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A small generator of our own (splitmix64) with our own mapping to ranges, so that a seed
// gives the same servers with every compiler and standard library.
class Prng {
public:
    explicit constexpr Prng(std::uint64_t seed) : state_(seed) {}

    constexpr std::uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 to n-1; 0 when n is 0. The modulo bias is far below anything a simulation notices.
    constexpr std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }

    // lo to hi, both included.
    constexpr int Between(int lo, int hi) {
        if (hi <= lo) {
            return lo;
        }
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return static_cast<int>(lo + static_cast<std::int64_t>(Below(span)));
    }

    // True with the given chance in percent.
    constexpr bool Percent(int percent) { return static_cast<int>(Below(100)) < percent; }

    template <typename T>
    constexpr const T& Pick(std::span<const T> items) {
        return items[static_cast<std::size_t>(Below(items.size()))];
    }

    // An index drawn by weight; weights need not sum to anything in particular.
    constexpr std::size_t Weighted(std::span<const int> weights) {
        std::uint64_t total = 0;
        for (const int w : weights) {
            total += static_cast<std::uint64_t>(w);
        }
        std::uint64_t roll = Below(total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const auto w = static_cast<std::uint64_t>(weights[i]);
            if (roll < w) {
                return i;
            }
            roll -= w;
        }
        return weights.empty() ? 0 : weights.size() - 1;
    }

private:
    std::uint64_t state_;
};

} // namespace tarnwick::lab
