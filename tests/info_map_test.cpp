/*
 * Pins down how InfoMap stores and finds its pairs, and how two text helpers compare and split.
 * Keys are folded to lower case when stored, pairs keep the order in which they were added, and
 * numbers are read leniently from text. The lookups differ in whether they fold the key they are
 * given, which callers must know.
 */
#include "core/servers/info_map.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(InfoMap, KeysAreStoredLowerCasedAndReplaced) {
    InfoMap map;
    map.SetAt("SV_HostName", "first");
    map.SetAt("sv_hostname", "second");
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.Get("SV_HOSTNAME", ""), "second");
    EXPECT_EQ(map.GetPair(0)->first, "sv_hostname");
    EXPECT_EQ(map.Get("missing", "fallback"), "fallback");
}

// The default stands in for an absent key only: "abc" and the empty text are present and read as
// 0, not 5. Values beyond int stop at its limits.
TEST(InfoMap, GetIntReadsLikeAtoiAndSaturates) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"16", 16},
        {"  -3x", -3},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"\t 42 7", 42},
    };
    for (const auto& c : cases) {
        InfoMap map;
        map.SetAt("n", c.value);
        EXPECT_EQ(map.GetInt("n", "5"), c.expected) << c.value;
    }
    InfoMap empty;
    EXPECT_EQ(empty.GetInt("n", "5"), 5);
    EXPECT_FALSE(empty.GetBool("n", "0"));
}

// SetAt stored the key in lower case and, unlike Get, GetInt does not fold the key it is asked
// for, so the capital spelling misses and gives the default.
TEST(InfoMap, GetIntLooksTheKeyUpUnchanged) {
    InfoMap map;
    map.SetAt("SV_MAXCLIENTS", "16");
    EXPECT_EQ(map.GetInt("sv_maxclients", "0"), 16);
    EXPECT_EQ(map.GetInt("SV_MAXCLIENTS", "0"), 0);
}

TEST(InfoMap, FlagsKeepTheLowEightBits) {
    InfoMap map;
    map.SetFlag("a", 1);
    // 0x101 is 257; its low eight bits are 1.
    map.SetFlag("b", 0x101);
    EXPECT_EQ(map.Get("a", ""), "1");
    EXPECT_EQ(map.Get("b", ""), "1");
}

TEST(InfoMap, GetPairWalksEveryPairOnceAndRejectsOutsideIndexes) {
    InfoMap map;
    EXPECT_FALSE(map.GetPair(0));
    EXPECT_FALSE(map.GetPair(-1));
    map.SetAt("a", "1");
    map.SetAt("b", "2");
    map.SetAt("c", "3");
    std::string walked;
    // The result of GetPair is also the loop condition, so the walk ends at the first index past
    // the last pair.
    for (int i = 0; const auto pair = map.GetPair(i); ++i) {
        walked += pair->first + "=" + pair->second + ";";
    }
    EXPECT_EQ(walked, "a=1;b=2;c=3;");
    EXPECT_FALSE(map.GetPair(3));
}

TEST(InfoMap, MergeKeepsPairsTheOtherLacks) {
    InfoMap mine;
    mine.SetAt("kept", "1");
    mine.SetAt("shared", "old");
    InfoMap other;
    other.SetAt("shared", "new");
    other.SetAt("added", "2");
    mine.MergeFrom(other);
    EXPECT_EQ(mine.GetCount(), 3);
    EXPECT_EQ(mine.Get("kept", ""), "1");
    EXPECT_EQ(mine.Get("shared", ""), "new");
    EXPECT_EQ(mine.Get("added", ""), "2");
}

// "k" and the number, built by appending: GCC 12 at -O3 warns of a false overlap in
// "k" + std::to_string(i).
std::string NumberedKey(int i) {
    std::string key = "k";
    key += std::to_string(i);
    return key;
}

TEST(InfoMap, RemoveKeepsTheOrderAndTheIndexOfTheOthers) {
    // With size 3, removing k1 leaves k0 and k2, so k2 moves to index 1. Adding k1 again puts it
    // last, at index 2, not back in its old place.
    for (const int size : {3, 20}) { // a small map searched in turn, a larger one indexed
        InfoMap map;
        for (int i = 0; i < size; ++i) {
            map.SetInt(NumberedKey(i), i);
        }
        EXPECT_TRUE(map.Remove("K1"));
        EXPECT_FALSE(map.Remove("k1"));
        EXPECT_EQ(map.GetCount(), size - 1);
        EXPECT_FALSE(map.Contains("k1"));
        EXPECT_EQ(map.GetPair(1)->first, "k2");
        for (int i = 2; i < size; ++i) {
            EXPECT_EQ(map.GetInt(NumberedKey(i), "-1"), i);
        }
        map.SetAt("k1", "back");
        EXPECT_EQ(map.GetPair(size - 1)->first, "k1");
    }
}

TEST(TextHelpers, CompareIgnoringCaseAndSplit) {
    EXPECT_EQ(CompareIgnoreCase("abc", "ABC"), 0);
    EXPECT_LT(CompareIgnoreCase("Arena", "baseq3"), 0);
    EXPECT_GT(CompareIgnoreCase("osp", "CPMA"), 0);
    EXPECT_LT(CompareIgnoreCase("q3dm1", "Q3DM17"), 0);
    // The digit 1 (0x31) sorts before "<" (0x3C), and that before the letters.
    EXPECT_LT(CompareIgnoreCase("1fort", "<Unknown>"), 0);
    EXPECT_LT(CompareIgnoreCase("<Unknown>", "a"), 0);
    EXPECT_GT(CompareIgnoreCase("\xE9", "z"), 0) << "bytes above 127 after ASCII";
    // Empty parts are kept, so n separators give n + 1 parts and the empty text gives one.
    EXPECT_EQ(SplitText("a\\\\b", '\\'), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitText("", '/'), std::vector<std::string>{""});
    EXPECT_EQ(SplitText("/x/", '/'), (std::vector<std::string>{"", "x", ""}));
}

} // namespace
} // namespace tarnwick
