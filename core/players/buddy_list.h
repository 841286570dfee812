#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class GameServer;
class SettingsStore;

// How a buddy's pattern meets a player's name (both with colour codes stripped, case ignored).
enum class BuddyMatch {
    Exact,    // the whole name
    Contains, // anywhere in the name
    Wildcard, // the whole name, "*" standing for any run of characters and "?" for one
};

std::string_view BuddyMatchName(BuddyMatch match); // "exact", "contains", "wildcard"
std::optional<BuddyMatch> BuddyMatchFromName(std::string_view name);

struct Buddy {
    std::string pattern; // as the person typed it (UTF-8)
    BuddyMatch match = BuddyMatch::Contains;

    bool operator==(const Buddy&) const = default;
};

// The match a pattern gets when none is chosen: a wildcard when it holds "*" or "?", else
// contains.
BuddyMatch DefaultBuddyMatch(std::string_view pattern);

// The buddies folded once, to test many names.
class BuddyMatcher {
public:
    explicit BuddyMatcher(const std::vector<Buddy>& buddies);
    // The first buddy whose pattern the stored name (wire bytes) meets, or none.
    std::optional<std::size_t> Match(std::string_view name) const;
    // Every buddy whose pattern the name meets, in list order.
    std::vector<std::size_t> MatchAll(std::string_view name) const;
    bool Empty() const { return patterns_.empty(); }

private:
    struct Folded {
        std::u32string pattern;
        BuddyMatch match;
    };
    static bool Meets(const Folded& buddy, const std::u32string& folded);
    std::vector<Folded> patterns_;
};

// How many of the server's players are buddies (one who meets several patterns counts once).
int CountBuddies(const GameServer& server, const BuddyMatcher& buddies);

// Kept under "Settings\Buddies\0", "\1", ...: "Pattern" and "Match", shared by every game. A
// pattern that folds to nothing is left out.
std::vector<Buddy> ReadBuddies(const SettingsStore& store);
void WriteBuddies(SettingsStore& store, const std::vector<Buddy>& buddies);

} // namespace tarnwick
