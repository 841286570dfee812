#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ui {

// How a list column compares its cells. Any kind other than WholeNumber sorts as text.
enum class SortKind : int {
    Text = 0,        // byte-wise, case-sensitive, b against a: Z to A with reverse off
    WholeNumber = 1, // leading integer of a against that of b; a text without one counts 0
};

// The comparison of cell a (first row) with cell b (second row): negative puts a first.
// Reverse negates it.
int CompareCells(SortKind kind, std::string_view a, std::string_view b, bool reverse);

// Whether the rows run from the smallest value (or the first text in byte order) at the top,
// which the sort arrow shows pointing up: numbers with reverse off, text with reverse on.
bool IsAscending(SortKind kind, bool reverse);

// The row order that sorts the cells by CompareCells; equal cells keep their order. The
// leading integers are read once per cell, not once per comparison.
std::vector<int> SortedRowOrder(const std::vector<const std::string*>& cells, SortKind kind,
                                bool reverse);

} // namespace tarnwick::ui
