#pragma once

#include <string>

namespace tarnwick {

// One column the server list can show. The key is both the server setting whose value fills
// the cells and the name under which the column's layout is stored.
// The key of the "Loss" column: the share of the last refresh's ping samples that were lost. It
// is the record's own figure, not a setting the server reports.
inline constexpr const char* kLossColumnKey = "loss";

struct ColumnDefinition {
    std::string key;
    std::string title;
    bool numeric = false; // sorts by the leading whole number of its cells
    bool hidden = false;
    int order = -1; // position in the shown order as last stored; -1 while never stored
    int width = 50; // pixels
    // The width was stored or set by the person; until then the list fits the column to its
    // cells, and no width is stored for it.
    bool widthKnown = false;

    bool operator==(const ColumnDefinition&) const = default;
};

} // namespace tarnwick
