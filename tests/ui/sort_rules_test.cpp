/*
 * Checks the ordering of list cells in two stages. A table first fixes what CompareCells returns
 * for single pairs, then random cells check that SortedRowOrder arranges rows in agreement with
 * it. With reverse off, numbers run upwards but text runs from Z to A, and reverse turns both
 * round.
 */
#include "ui/lists/sort_rules.h"

#include <gtest/gtest.h>
#include <random>

namespace tarnwick::ui {
namespace {

TEST(SortRules, CompareCellsByKindAndReverse) {
    // A negative result puts a before b. The results are compared exactly, so they have to be -1,
    // 0 or 1 and not some larger difference.
    const struct {
        SortKind kind;
        std::string a, b;
        bool reverse;
        int expected;
    } cases[] = {
        // Whole numbers: the leading integer of a minus that of b.
        {SortKind::WholeNumber, "20", "100", false, -1},
        {SortKind::WholeNumber, "100", "35", false, 1},
        {SortKind::WholeNumber, "20", "100", true, 1},
        {SortKind::WholeNumber, "12/16", "12", false, 0}, // "12/16" counts as 12
        {SortKind::WholeNumber, "abc", "0", false, 0},    // not a number counts as 0
        {SortKind::WholeNumber, "abc", "1", false, -1},
        {SortKind::WholeNumber, "-5", "3", false, -1},
        {SortKind::WholeNumber, " 7", "7x", false, 0},
        {SortKind::WholeNumber, "99999999999", "-99999999999", false, 1}, // no overflow
        {SortKind::WholeNumber, "-99999999999", "99999999999", false, -1},
        // Text: byte-wise b against a, case-sensitive: Z to A with reverse off.
        {SortKind::Text, "b", "a", false, -1},
        {SortKind::Text, "a", "b", false, 1},
        {SortKind::Text, "a", "b", true, -1},
        {SortKind::Text, "a", "B", false, -1}, // "a" (0x61) is above "B" (0x42)
        {SortKind::Text, "same", "same", false, 0},
        {SortKind::Text, "same", "same", true, 0},
        {SortKind::Text, "ab", "a", false, -1},
        {SortKind::Text, "\xE9", "z", false, -1},        // bytes compare unsigned
        {SortKind::Text, "10", "9", false, 1},           // text, not number
        {static_cast<SortKind>(7), "b", "a", false, -1}, // any other kind is text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b + (c.reverse ? " reverse" : ""));
        EXPECT_EQ(CompareCells(c.kind, c.a, c.b, c.reverse), c.expected);
    }
}

TEST(SortRules, SortedOrderFollowsCompareCellsAndKeepsEqualCellsInOrder) {
    // The fixed seed gives the same cells on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::vector<std::string> pool = {"",    "0", "1",   "12/16", "12", "-3",        "abc",
                                           "Abc", "b", "100", "35",    "20", "\xE9t\xE9", "zz"};
    std::vector<std::string> cells(500);
    // With 500 cells drawn from 14 texts, repeats are certain. As numbers, different texts can tie
    // as well, such as "12/16" and "12".
    for (std::string& cell : cells) {
        cell = pool[random() % pool.size()];
    }
    // The pointers refer into cells, which must not grow or be reassigned from here on.
    std::vector<const std::string*> pointers;
    for (const std::string& cell : cells) {
        pointers.push_back(&cell);
    }
    for (const SortKind kind : {SortKind::Text, SortKind::WholeNumber}) {
        for (const bool reverse : {false, true}) {
            const std::vector<int> order = SortedRowOrder(pointers, kind, reverse);
            ASSERT_EQ(order.size(), cells.size());
            // Comparing neighbours is enough for the whole order. For a tie the original row
            // numbers must rise, which is what makes the sort stable.
            for (std::size_t i = 1; i < order.size(); ++i) {
                const int result = CompareCells(kind, cells[static_cast<std::size_t>(order[i - 1])],
                                                cells[static_cast<std::size_t>(order[i])], reverse);
                ASSERT_LE(result, 0);
                if (result == 0) {
                    ASSERT_LT(order[i - 1], order[i]) << "equal cells keep their order";
                }
            }
        }
    }
}

} // namespace
} // namespace tarnwick::ui
