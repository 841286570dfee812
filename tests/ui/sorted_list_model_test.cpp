#include "tests/ui/list_support.h"
#include "ui/icons/flag_pictures.h"

#include <QItemSelectionModel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

using test::ColumnCells;
using test::Rows;
using test::TestedModel;

std::vector<ListColumn> NameAndPlayers() {
    return {{QStringLiteral("Name"), SortKind::Text},
            {QStringLiteral("Players"), SortKind::WholeNumber}};
}

TEST(SortedListModel, HeaderClicksFollowTheListRules) {
    TestedModel t;
    t.model.SetColumns(NameAndPlayers());
    t.model.SetSortColumn(1);
    t.model.SetRows(Rows({{"a", "100"}, {"b", "20"}, {"c", "35"}}));
    // A whole-number column with reverse off runs from small to large.
    EXPECT_EQ(ColumnCells(t.model, 1), (std::vector<std::string>{"20", "35", "100"}));

    // Another column keeps reverse off: text then runs from Z to A.
    t.model.ClickColumn(0);
    EXPECT_FALSE(t.model.IsReverse());
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"c", "b", "a"}));

    // The sort column again flips reverse.
    t.model.ClickColumn(0);
    EXPECT_TRUE(t.model.IsReverse());
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"a", "b", "c"}));

    // And another column keeps reverse on.
    t.model.ClickColumn(1);
    EXPECT_TRUE(t.model.IsReverse());
    EXPECT_EQ(ColumnCells(t.model, 1), (std::vector<std::string>{"100", "35", "20"}));

    // Qt's own sort entry point: ascending puts the smallest value or the first text on top.
    t.model.sort(1, Qt::AscendingOrder);
    EXPECT_FALSE(t.model.IsReverse());
    EXPECT_TRUE(t.model.IsAscending());
    EXPECT_EQ(ColumnCells(t.model, 1), (std::vector<std::string>{"20", "35", "100"}));
    t.model.sort(0, Qt::AscendingOrder);
    EXPECT_TRUE(t.model.IsReverse());
    EXPECT_TRUE(t.model.IsAscending());
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"a", "b", "c"}));
    t.model.sort(0, Qt::DescendingOrder);
    EXPECT_FALSE(t.model.IsAscending());
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"c", "b", "a"}));
}

// A marker column is no data: its header click leaves the sort alone; its header's tool tip
// says what an untitled column shows, and a titled one's tip is its title.
TEST(SortedListModel, AColumnThatDoesNotSortIgnoresClicks) {
    TestedModel t;
    std::vector<ListColumn> columns = NameAndPlayers();
    columns.push_back({QString(), SortKind::WholeNumber, CellIcon::Eye, QString(), -1, false,
                       QStringLiteral("Watched")});
    t.model.SetColumns(std::move(columns));
    t.model.SetSortColumn(1);
    t.model.SetRows(Rows({{"a", "100", ""}, {"b", "20", "1"}, {"c", "35", ""}}));
    for (int click = 0; click < 2; ++click) {
        t.model.ClickColumn(2);
        EXPECT_EQ(t.model.SortColumn(), 1);
        EXPECT_FALSE(t.model.IsReverse());
        EXPECT_EQ(ColumnCells(t.model, 1), (std::vector<std::string>{"20", "35", "100"}));
    }
    EXPECT_EQ(t.model.headerData(2, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(t.model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), "Watched");
    EXPECT_EQ(t.model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), "Name");
}

TEST(SortedListModel, EqualCellsKeepTheirOrderAndRowDataTravelsWithTheRow) {
    TestedModel t;
    t.model.SetColumns(NameAndPlayers());
    t.model.SetSortColumn(1);
    t.model.SetRows(Rows({{"x", "5"}, {"y", "abc"}, {"z", "5"}, {"w", "0"}}));
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"y", "w", "x", "z"}));
    for (int row = 0; row < t.model.RowCount(); ++row) {
        const std::uintptr_t data = t.model.Row(row).data;
        EXPECT_EQ(t.model.index(row, 0).data(SortedListModel::RowDataRole).toULongLong(), data);
        EXPECT_EQ(t.model.Cell(row, 0), (std::vector<std::string>{"x", "y", "z", "w"}[data]));
    }
}

TEST(SortedListModel, SelectionFollowsItsRowsThroughASort) {
    TestedModel t;
    t.model.SetColumns(NameAndPlayers());
    t.model.SetSortColumn(1);
    t.model.SetRows(Rows({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}));
    QItemSelectionModel selection(&t.model);
    selection.select(t.model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(t.model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(t.model.index(2, 1), QItemSelectionModel::NoUpdate);
    t.model.SetReverse(true);
    t.model.Sort();
    std::vector<std::string> selected;
    for (const QModelIndex& index : selection.selectedRows()) {
        selected.push_back(t.model.Cell(index.row(), 0));
    }
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(t.model.Cell(selection.currentIndex().row(), 0), "c");
    EXPECT_EQ(selection.currentIndex().column(), 1);
}

TEST(SortedListModel, FillsRewritesAndOddShapesWithoutHarm) {
    TestedModel t;
    t.model.SetColumns(NameAndPlayers());
    t.model.SetSortOnFill(false);
    // Short rows show empty cells; long rows keep their extra cells hidden.
    t.model.SetRows(Rows({{"b"}, {"a", "1", "extra"}, {}}));
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"b", "a", ""}));
    EXPECT_EQ(t.model.index(0, 1).data().toString(), QString());
    EXPECT_EQ(t.model.Cell(1, 2), "extra");
    EXPECT_EQ(t.model.Cell(-1, 0), "");
    EXPECT_EQ(t.model.Cell(7, 0), "");

    // A rewrite changes cells in place and does not sort.
    t.model.SetRowCells(2, {"zz", "9"});
    t.model.SetRowCells(99, {"ignored"});
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"b", "a", "zz"}));

    // Sort columns outside the list sort nothing.
    for (const int column : {-1, 2, 50}) {
        t.model.SetSortColumn(column);
        t.model.Sort();
        EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"b", "a", "zz"}));
    }
    t.model.ClickColumn(0);
    EXPECT_EQ(ColumnCells(t.model, 0), (std::vector<std::string>{"zz", "b", "a"}));

    // Wire bytes show by the display rule.
    t.model.SetRowCells(0, {"caf\xE9"});
    EXPECT_EQ(t.model.index(0, 0).data().toString(), QStringLiteral(u"caf\u00E9"));

    t.model.Clear();
    EXPECT_EQ(t.model.rowCount(), 0);
    t.model.SetColumns({});
    EXPECT_EQ(t.model.columnCount(), 0);
    t.model.SetRows(Rows({{"no columns"}}));
    t.model.Sort();
    EXPECT_EQ(t.model.rowCount(), 1);
}

TEST(SortedListModel, HeadersIconsAndFlags) {
    TestedModel t;
    t.model.SetColumns({{QStringLiteral("Nationality"), SortKind::Text, CellIcon::CountryFlag},
                        {QStringLiteral("Passworded"), SortKind::WholeNumber, CellIcon::Padlock}});
    t.model.SetRows(Rows({{"de", "1"}, {"zz", "0"}, {"", ""}}));
    EXPECT_EQ(t.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nationality"));
    // A narrow picture column still tells its title, in its tool tip.
    EXPECT_EQ(t.model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Passworded"));
    EXPECT_EQ(t.model.index(0, 1).data(SortedListModel::CellIconRole).toInt(),
              static_cast<int>(CellIcon::Padlock));

    // No pictures set: no flags.
    EXPECT_FALSE(t.model.index(0, 0).data(Qt::DecorationRole).isValid());
    const FlagPictures flags;
    t.model.SetFlagPictures(&flags);
    for (int row = 0; row < t.model.RowCount(); ++row) {
        const bool known = t.model.Cell(row, 0) == "de";
        const QVariant picture = t.model.index(row, 0).data(Qt::DecorationRole);
        EXPECT_EQ(picture.isValid(), known) << t.model.Cell(row, 0);
        if (known) {
            EXPECT_EQ(picture.value<QPixmap>().size(), QSize(18, 12));
        }
    }
    EXPECT_FALSE(t.model.index(0, 1).data(Qt::DecorationRole).isValid());
}

} // namespace
} // namespace tarnwick::ui
