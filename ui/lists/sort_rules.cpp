#include "ui/lists/sort_rules.h"

#include "core/servers/info_map.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace tarnwick::ui {

namespace {

int Sign(std::int64_t value) {
    return (value > 0) - (value < 0);
}

} // namespace

int CompareCells(SortKind kind, std::string_view a, std::string_view b, bool reverse) {
    // The difference of two leading integers is taken in 64 bits: saturated values at both
    // ends of the int range would overflow an int.
    const int result = kind == SortKind::WholeNumber
                           ? Sign(std::int64_t{ParseLeadingInt(a)} - ParseLeadingInt(b))
                           : Sign(b.compare(a));
    return reverse ? -result : result;
}

bool IsAscending(SortKind kind, bool reverse) {
    return kind == SortKind::WholeNumber ? !reverse : reverse;
}

std::vector<int> SortedRowOrder(const std::vector<const std::string*>& cells, SortKind kind,
                                bool reverse) {
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    if (kind == SortKind::WholeNumber) {
        std::vector<int> numbers(cells.size());
        std::transform(cells.begin(), cells.end(), numbers.begin(),
                       [](const std::string* cell) { return ParseLeadingInt(*cell); });
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return reverse ? numbers[b] < numbers[a] : numbers[a] < numbers[b];
        });
    } else {
        // Text runs from the highest byte string down with reverse off.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return reverse ? *cells[a] < *cells[b] : *cells[b] < *cells[a];
        });
    }
    return order;
}

} // namespace tarnwick::ui
