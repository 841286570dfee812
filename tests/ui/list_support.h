#pragma once

#include "ui/lists/sorted_list_model.h"

#include <QAbstractItemModelTester>
#include <string>
#include <vector>

namespace tarnwick::ui::test {

// Rows from cell texts; each row's data is its index in the list given.
inline std::vector<ListRow> Rows(const std::vector<std::vector<std::string>>& cells) {
    std::vector<ListRow> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        rows.push_back({cells[i], i});
    }
    return rows;
}

// The cells of one column, top to bottom.
inline std::vector<std::string> ColumnCells(const SortedListModel& model, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < model.RowCount(); ++row) {
        cells.push_back(model.Cell(row, column));
    }
    return cells;
}

// A model checked by QAbstractItemModelTester through everything the test does to it.
struct TestedModel {
    SortedListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace tarnwick::ui::test
