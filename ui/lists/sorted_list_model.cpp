/*
 * Keeps rows of byte-string cells and serves them to Qt views as a flat table sorted by one
 * column. Fills go through a model reset, sorts through a layout change and edits in place through
 * dataChanged, so views learn what kind of change happened. SortRows reorders for both SetRows and
 * Sort, reading sortColumn_ and reverse_, which outlive a change of rows or columns. Set the
 * columns before the rows, since SetColumns empties the rows.
 */
#include "ui/lists/sorted_list_model.h"

#include "core/country/country_lookup.h"
#include "ui/icons/flag_pictures.h"
#include "ui/text/display_text.h"

#include <algorithm>

namespace tarnwick::ui {

namespace {

// One lasting object, so Cell can return a reference even where a row has no such cell.
const std::string kNoCell;

} // namespace

SortedListModel::SortedListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SortedListModel::SetColumns(std::vector<ListColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    rows_.clear();
    endResetModel();
}

// Only stored: the rows keep their order until the next Sort or sorting fill compares by the new
// kind.
void SortedListModel::SetColumnSortKind(int column, SortKind kind) {
    if (column >= 0 && column < static_cast<int>(columns_.size())) {
        columns_[static_cast<std::size_t>(column)].sortKind = kind;
    }
}

void SortedListModel::SetRows(std::vector<ListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    if (sortOnFill_ && CanSort()) {
        // Inside the reset no persistent index needs remapping, so SortRows can run without Sort's
        // layout signals.
        SortRows();
    }
    endResetModel();
    if (sortOnFill_) {
        emit SortChanged();
    }
}

void SortedListModel::SetRowCells(int row, std::vector<std::string> cells) {
    if (row < 0 || row >= RowCount()) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].cells = std::move(cells);
    if (!columns_.empty()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void SortedListModel::RewriteRows(const std::function<void(ListRow&)>& rewrite) {
    for (ListRow& row : rows_) {
        rewrite(row);
    }
    if (!rows_.empty() && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
    }
}

void SortedListModel::RewriteRows(const std::vector<int>& rows,
                                  const std::function<void(ListRow&)>& rewrite) {
    // Start values for "nothing rewritten": last stays below first unless a row passes the range
    // check. With 8 rows and {5, 2, 9}, 9 is skipped and the one signal covers rows 2 to 5, the
    // untouched 3 and 4 included. A row listed twice is rewritten twice.
    int first = RowCount();
    int last = -1;
    for (const int row : rows) {
        if (row >= 0 && row < RowCount()) {
            rewrite(rows_[static_cast<std::size_t>(row)]);
            first = std::min(first, row);
            last = std::max(last, row);
        }
    }
    if (last >= first && !columns_.empty()) {
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
}

void SortedListModel::AppendRows(std::vector<ListRow> rows) {
    if (rows.empty()) {
        return;
    }
    // Qt wants the first and last new row, both inclusive, before the rows change: 2 rows added to
    // 3 announce 3 to 4. An empty batch would put the last below the first, hence the early
    // return.
    beginInsertRows({}, RowCount(), RowCount() + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

void SortedListModel::Clear() {
    SetRows({});
}

// The reference may point into rows_, so it holds only until the rows or that row's cells change.
const std::string& SortedListModel::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0) {
        return kNoCell;
    }
    const std::vector<std::string>& cells = rows_[static_cast<std::size_t>(row)].cells;
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)]
                                                           : kNoCell;
}

void SortedListModel::SetSortColumn(int column) {
    if (column != sortColumn_) {
        sortColumn_ = column;
        emit SortChanged();
    }
}

void SortedListModel::SetReverse(bool reverse) {
    if (reverse != reverse_) {
        reverse_ = reverse;
        emit SortChanged();
    }
}

bool SortedListModel::CanSort() const {
    return sortColumn_ >= 0 && sortColumn_ < static_cast<int>(columns_.size());
}

// Callers check CanSort first, because the column is looked up here without a range check.
std::vector<int> SortedListModel::SortRows() {
    const ListColumn& column = columns_[static_cast<std::size_t>(sortColumn_)];
    // A column at 3 with sortCell 7 compares cell 7 of each row; a row too short for it takes part
    // with kNoCell.
    const int sortCell = column.sortCell >= 0 ? column.sortCell : sortColumn_;
    std::vector<const std::string*> cells;
    cells.reserve(rows_.size());
    for (int row = 0; row < RowCount(); ++row) {
        cells.push_back(&Cell(row, sortCell));
    }
    const SortKind kind = column.sortKind;
    std::vector<int> order = SortedRowOrder(cells, kind, reverse_);
    // Runs after the reverse flag has taken effect, so rows marked sortsLast end up below in both
    // directions, each group keeping its order: {4, 1, 3, 0, 2} with row 1 marked becomes {4, 3,
    // 0, 2, 1}. It reads rows_, so it must come before the moves.
    std::stable_partition(order.begin(), order.end(), [this](int row) {
        return !rows_[static_cast<std::size_t>(row)].sortsLast;
    });
    std::vector<ListRow> sorted;
    sorted.reserve(rows_.size());
    // Relies on order naming each old row once; a repeated number would take a row already moved
    // from.
    for (const int from : order) {
        sorted.push_back(std::move(rows_[static_cast<std::size_t>(from)]));
    }
    rows_ = std::move(sorted);
    return order;
}

void SortedListModel::Sort() {
    if (!CanSort() || rows_.empty()) {
        // No rows move, but ClickColumn or sort may just have changed the sort state, and
        // listeners still have to hear of it.
        emit SortChanged();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = SortRows();
    // Selections and other persistent indexes follow their rows.
    std::vector<int> newRowOf(order.size());
    // Turns new-to-old into old-to-new: order {2, 0, 1} gives newRowOf {1, 2, 0}, so a selection
    // on old row 2 goes to row 0.
    for (std::size_t row = 0; row < order.size(); ++row) {
        newRowOf[static_cast<std::size_t>(order[row])] = static_cast<int>(row);
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        after.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit SortChanged();
}

void SortedListModel::ClickColumn(int column) {
    // A column outside the table passes this test and becomes the sort column; Sort then leaves
    // the rows as they are.
    if (column >= 0 && column < columnCount() &&
        !columns_[static_cast<std::size_t>(column)].sortable) {
        return;
    }
    if (column == sortColumn_) {
        reverse_ = !reverse_;
    }
    sortColumn_ = column;
    Sort();
}

void SortedListModel::SetFlagPictures(const FlagPictures* flags) {
    flags_ = flags;
    if (!rows_.empty() && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1),
                         {Qt::DecorationRole});
    }
}

int SortedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int SortedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant SortedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ListColumn& column = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        QString text = ToDisplayText(Cell(index.row(), index.column()));
        if (!column.blank.isEmpty() && text.trimmed().isEmpty()) {
            return column.blank;
        }
        return text;
    }
    case Qt::DecorationRole:
        if (column.icon == CellIcon::CountryFlag && flags_ != nullptr) {
            const QPixmap flag =
                flags_->Flag(CountryLookup::FlagIndexOf(Cell(index.row(), index.column())));
            if (!flag.isNull()) {
                return flag;
            }
        }
        return {};
    case RowDataRole:
        return QVariant::fromValue<qulonglong>(Row(index.row()).data);
    case CellIconRole:
        return static_cast<int>(column.icon);
    default:
        return {};
    }
}

QVariant SortedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ListColumn& column = columns_[static_cast<std::size_t>(section)];
    // The title is also the header's tool tip, for a column too narrow to show it.
    if (role == Qt::ToolTipRole && !column.toolTip.isEmpty()) {
        return column.toolTip;
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return column.title;
    }
    return {};
}

void SortedListModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    const SortKind kind =
        CanSort() ? columns_[static_cast<std::size_t>(column)].sortKind : SortKind::Text;
    // Picks the flag that yields the asked direction. A whole-number kind is ascending with the
    // flag off, so ascending order gives true != true, off; a text kind is not, so false != true
    // turns it on.
    reverse_ = tarnwick::ui::IsAscending(kind, false) != (order == Qt::AscendingOrder);
    Sort();
}

bool SortedListModel::IsAscending() const {
    // The qualified name reaches the free function, which this member would otherwise hide.
    return CanSort() && tarnwick::ui::IsAscending(
                            columns_[static_cast<std::size_t>(sortColumn_)].sortKind, reverse_);
}

} // namespace tarnwick::ui
