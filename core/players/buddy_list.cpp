/*
 * Keeps a list of buddy patterns and tests player names against it. ReadBuddies loads the list
 * from the settings and WriteBuddies replaces it there. A BuddyMatcher built from the list folds
 * each pattern once, then Match and MatchAll fold the name they are given and try the patterns in
 * list order. The positions they return are indexes into the list the matcher was built from, so a
 * changed list needs a new matcher.
 */
#include "core/players/buddy_list.h"

#include "core/players/folded_name.h"
#include "core/servers/game_server.h"
#include "core/settings/settings_store.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr std::string_view kBuddiesKey = "Settings\\Buddies";

// "*" any run, "?" one character; the last star is returned to on a mismatch, which is enough
// for globs (no exponential backtracking).
bool WildcardMatch(std::u32string_view pattern, std::u32string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u32string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            // The star first stands for an empty run; resume remembers where in the name that run
            // ends.
            star = p++;
            resume = n;
        } else if (star != std::u32string_view::npos) {
            // Lets the last star take one more character and tries the rest of the pattern again.
            // "a*c" against "abc": "c" fails on "b", so resume goes from 1 to 2, and "c" then
            // meets the last character.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can stand for nothing, may be left in the pattern.
    while (p < pattern.size() && pattern[p] == U'*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

// These names are also what WriteBuddies stores, so after a rename ReadBuddies no longer knows the
// old ones and falls back to the default match.
std::string_view BuddyMatchName(BuddyMatch match) {
    switch (match) {
    case BuddyMatch::Exact:
        return "exact";
    case BuddyMatch::Wildcard:
        return "wildcard";
    case BuddyMatch::Contains:
        break;
    }
    return "contains";
}

// Compares with what BuddyMatchName returns, so the spellings live in one place. A new kind of
// match must be added to this list too, or its stored name reads as none.
std::optional<BuddyMatch> BuddyMatchFromName(std::string_view name) {
    for (const BuddyMatch match : {BuddyMatch::Exact, BuddyMatch::Contains, BuddyMatch::Wildcard}) {
        if (name == BuddyMatchName(match)) {
            return match;
        }
    }
    return std::nullopt;
}

BuddyMatch DefaultBuddyMatch(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos ? BuddyMatch::Wildcard
                                                                 : BuddyMatch::Contains;
}

// Keeps an entry even for a pattern that folds to nothing, so that positions here stay those of
// the list; Match and MatchAll pass over it.
BuddyMatcher::BuddyMatcher(const std::vector<Buddy>& buddies) {
    for (const Buddy& buddy : buddies) {
        patterns_.push_back({FoldTypedCodePoints(buddy.pattern), buddy.match});
    }
}

// Both sides must be folded already. Callers leave out empty patterns first, because find("")
// succeeds at 0 and an empty Contains pattern would meet every name.
bool BuddyMatcher::Meets(const Folded& buddy, const std::u32string& folded) {
    switch (buddy.match) {
    case BuddyMatch::Exact:
        return folded == buddy.pattern;
    case BuddyMatch::Contains:
        return folded.find(buddy.pattern) != std::u32string::npos;
    case BuddyMatch::Wildcard:
        break;
    }
    return WildcardMatch(buddy.pattern, folded);
}

std::optional<std::size_t> BuddyMatcher::Match(std::string_view name) const {
    if (patterns_.empty()) {
        return std::nullopt;
    }
    // Folded to code points rather than bytes, so that "?" takes one whole character, such as an
    // accented letter that is two bytes in UTF-8.
    const std::u32string folded = FoldNameCodePoints(name);
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (!patterns_[i].pattern.empty() && Meets(patterns_[i], folded)) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::size_t> BuddyMatcher::MatchAll(std::string_view name) const {
    std::vector<std::size_t> met;
    if (patterns_.empty()) {
        return met;
    }
    const std::u32string folded = FoldNameCodePoints(name);
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (!patterns_[i].pattern.empty() && Meets(patterns_[i], folded)) {
            met.push_back(i);
        }
    }
    return met;
}

int CountBuddies(const GameServer& server, const BuddyMatcher& buddies) {
    if (buddies.Empty()) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(server.players.begin(), server.players.end(), [&](const InfoMap& player) {
            return buddies.Match(player.Get("name", "")).has_value();
        }));
}

std::vector<Buddy> ReadBuddies(const SettingsStore& store) {
    std::vector<Buddy> buddies;
    std::vector<std::string> numbers = store.SubKeys(kBuddiesKey);
    // In their stored order: "10" after "9".
    std::sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
        // A key whose name is not a number counts as -1 and so comes before "0".
        return ParseSettingsInt(a).value_or(-1) < ParseSettingsInt(b).value_or(-1);
    });
    for (const std::string& number : numbers) {
        const std::string key = SettingsKey(kBuddiesKey, number);
        Buddy buddy;
        buddy.pattern = store.ReadString(key, "Pattern", "");
        // Skipping closes the gap: when the pattern of key "1" is dropped, the buddy of key "2"
        // gets position 1 in the list.
        if (FoldTypedName(buddy.pattern).empty()) {
            continue;
        }
        // A missing or unknown match name falls back to the one the pattern suggests, so "cl*n"
        // becomes a wildcard and "clan" a contains.
        buddy.match = BuddyMatchFromName(store.ReadString(key, "Match", ""))
                          .value_or(DefaultBuddyMatch(buddy.pattern));
        buddies.push_back(std::move(buddy));
    }
    return buddies;
}

void WriteBuddies(SettingsStore& store, const std::vector<Buddy>& buddies) {
    // The old keys go first: saving three buddies over five would otherwise leave "3" and "4"
    // behind, to be read back later.
    store.DeleteKey(kBuddiesKey);
    for (std::size_t i = 0; i < buddies.size(); ++i) {
        const std::string key = SettingsKey(kBuddiesKey, std::to_string(i));
        store.WriteString(key, "Pattern", buddies[i].pattern);
        store.WriteString(key, "Match", std::string(BuddyMatchName(buddies[i].match)));
    }
}

} // namespace tarnwick
