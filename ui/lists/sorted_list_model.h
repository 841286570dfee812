#pragma once

#include "ui/lists/sort_rules.h"

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::ui {

class FlagPictures;

// What a column draws besides (or instead of) its text.
enum class CellIcon : int {
    None = 0,
    CountryFlag, // the flag of the country code in the cell, before the code
    Padlock,     // a padlock when the cell is a non-zero integer; never the text
    PunkBuster,  // the PunkBuster emblem likewise
    Eye,         // an eye likewise: a watched server
};

struct ListColumn {
    QString title;
    SortKind sortKind = SortKind::Text;
    CellIcon icon = CellIcon::None;
    // Shown instead of a cell that shows nothing but blanks (its bytes still sort); none when
    // empty.
    QString blank = {};
    // The row's cell the column sorts by, when not its own: a key kept beyond the shown cells,
    // for a text that does not sort as it reads (such as "yesterday"). -1: its own cell.
    int sortCell = -1;
    // A column whose header click leaves the sort as it is (a marker column that is no data).
    bool sortable = true;
    // The header's tool tip, when it should say more than the title (an untitled column).
    QString toolTip = {};
};

// One row: copies of its cell texts as wire bytes (never pointers into a record another thread
// may be writing), a value the owner attaches, such as a pointer or an id, and a small mark that
// travels with the row, such as how it is coloured.
struct ListRow {
    std::vector<std::string> cells;
    std::uintptr_t data = 0;
    std::uint8_t mark = 0;
    // Kept below the other rows whichever column sorts and which way (a bot after the humans).
    bool sortsLast = false;
};

// The rows of a sortable report list. Sorting follows the list rules: a sort column with its
// SortKind, a reverse flag that negates every comparison, equal cells keeping their order. A
// fill replaces all rows in one reset, so ten thousand rows cost one view update.
class SortedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int RowDataRole = Qt::UserRole;      // the row's data, as qulonglong
    static constexpr int CellIconRole = Qt::UserRole + 1; // the column's CellIcon, as int

    explicit SortedListModel(QObject* parent = nullptr);

    // Replaces the columns; the rows go with them.
    void SetColumns(std::vector<ListColumn> columns);
    const std::vector<ListColumn>& Columns() const { return columns_; }
    void SetColumnSortKind(int column, SortKind kind);

    // Replaces every row; sorted on the way in unless SetSortOnFill(false). A row with fewer
    // cells than columns shows empty cells; extra cells are kept but not shown.
    void SetRows(std::vector<ListRow> rows);
    // Rewrites one row's cells in place, without sorting.
    void SetRowCells(int row, std::vector<std::string> cells);
    // Lets rewrite change every row in place (cells and mark), then tells the views once,
    // without sorting.
    void RewriteRows(const std::function<void(ListRow&)>& rewrite);
    // The same for the rows given.
    void RewriteRows(const std::vector<int>& rows, const std::function<void(ListRow&)>& rewrite);
    // Adds rows at the end in one insertion, without sorting.
    void AppendRows(std::vector<ListRow> rows);
    void Clear();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const ListRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // The cell's bytes, "" outside the row's cells.
    const std::string& Cell(int row, int column) const;

    int SortColumn() const { return sortColumn_; }
    bool IsReverse() const { return reverse_; }
    // Set the sort state without sorting (the next Sort or fill uses it).
    void SetSortColumn(int column);
    void SetReverse(bool reverse);
    // Whether SetRows sorts (a list view does; a dialog's list sorts only on a header click).
    void SetSortOnFill(bool sortOnFill) { sortOnFill_ = sortOnFill; }

    // Sorts all rows by the sort column; a sort column outside the columns leaves them as they
    // are. Selections and other persistent indexes follow their rows.
    void Sort();
    // A header click: on the sort column the reverse flag flips; another column becomes the
    // sort column and the flag stays. Then Sort. A column that is not sortable changes nothing.
    void ClickColumn(int column);

    // Flags for CellIcon::CountryFlag columns; null shows none. Not owned.
    void SetFlagPictures(const FlagPictures* flags);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Ascending order puts the smallest value (or the first text) on top, as the header's arrow
    // then shows: reverse off for a whole-number column, on for a text column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Whether the sort column runs from its smallest value down (IsAscending); false without
    // one.
    bool IsAscending() const;

signals:
    // The sort column or the reverse flag changed, or the rows were sorted.
    void SortChanged();

private:
    // Sorts rows_ by the sort column; entry i of the result is the old row now at row i.
    std::vector<int> SortRows();
    bool CanSort() const;

    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    int sortColumn_ = 0;
    bool reverse_ = false;
    bool sortOnFill_ = true;
    const FlagPictures* flags_ = nullptr;
};

} // namespace tarnwick::ui
