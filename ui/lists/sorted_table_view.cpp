/*
 * Shows a SortedListModel as a report list and keeps its header arrow and colours in step. A
 * header click goes to the model's ClickColumn; the model sorts and emits SortChanged, and
 * UpdateSortIndicator reads the column and direction back, so the sort state lives in the model
 * alone. Column widths and order can be read and put back as plain vectors once a model has given
 * the header its columns. A subclass that overrides SelectionText turns on copying by key.
 */
#include "ui/lists/sorted_table_view.h"

#include "ui/lists/cut_text_tips.h"
#include "ui/lists/icon_cell_delegate.h"
#include "ui/lists/row_shading.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/text/clipboard.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleOptionHeader>
#include <algorithm>

namespace tarnwick::ui {

namespace {

// Draws the sort arrow pointing up where the smallest value is on top. Qt's own header draws
// ascending as an arrow pointing down.
class SortHeader : public QHeaderView {
public:
    explicit SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // The base class fills the whole option first; were it called last, it would overwrite the
    // arrow chosen here.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (isSortIndicatorShown() && logicalIndex == sortIndicatorSection()) {
            option->sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder
                                        ? QStyleOptionHeader::SortUp
                                        : QStyleOptionHeader::SortDown;
        }
    }
};

} // namespace

SortedTableView::SortedTableView(QWidget* parent) : QTableView(parent) {
    // Installed before the header settings below, which would otherwise land on the header it
    // replaces.
    setHorizontalHeader(new SortHeader(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetExtendedSelection(true);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(18, 12)); // a country flag
    // setItemDelegate takes no ownership, so the parent given here is what deletes the delegate.
    setItemDelegate(new IconCellDelegate(this));
    ShowCutTextInToolTips(*this);
    // The model sorts by its own rule on a header click; the view's sorting would sort again.
    setSortingEnabled(false);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // listModel_ is read at click time, so this one connection serves whichever model is set
    // later.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (listModel_ != nullptr) {
            listModel_->ClickColumn(column);
        }
    });

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    UpdateColours();
}

void SortedTableView::SetListModel(SortedListModel* model) {
    // Otherwise the former model would go on triggering updates of this view's arrow.
    // Disconnecting a connection never made does nothing.
    disconnect(sortConnection_);
    listModel_ = model;
    setModel(model);
    if (model != nullptr) {
        sortConnection_ = connect(model, &SortedListModel::SortChanged, this,
                                  &SortedTableView::UpdateSortIndicator);
    }
    // Comes after setModel, because the check against the header's count needs the new model's
    // columns.
    UpdateSortIndicator();
}

void SortedTableView::SetExtendedSelection(bool extended) {
    setSelectionMode(extended ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
}

void SortedTableView::SetRowShading(RowShading* shading) {
    disconnect(shadingConnection_);
    // Null only ends the following; the shading stays as it last was.
    if (shading != nullptr) {
        shadingConnection_ =
            connect(shading, &RowShading::Changed, this, &SortedTableView::SetShadeAlternateRows);
        SetShadeAlternateRows(shading->IsEnabled());
    }
}

void SortedTableView::SetShadeAlternateRows(bool shade) {
    setAlternatingRowColors(shade);
    viewport()->update();
}

std::vector<int> SortedTableView::ColumnWidths() const {
    std::vector<int> widths;
    const int count = horizontalHeader()->count();
    for (int column = 0; column < count; ++column) {
        widths.push_back(columnWidth(column));
    }
    return widths;
}

void SortedTableView::SetColumnWidths(const std::vector<int>& widths) {
    // The shorter side ends the loop: 3 widths on 5 columns set the first 3. A negative width
    // becomes 0.
    const int count = std::min(horizontalHeader()->count(), static_cast<int>(widths.size()));
    for (int column = 0; column < count; ++column) {
        setColumnWidth(column, std::max(0, widths[static_cast<std::size_t>(column)]));
    }
}

std::vector<int> SortedTableView::ColumnOrder() const {
    std::vector<int> order;
    const QHeaderView* header = horizontalHeader();
    for (int position = 0; position < header->count(); ++position) {
        // Maps position to column: with the last of three columns dragged to the front this gives
        // {2, 0, 1}, the form SetColumnOrder takes.
        order.push_back(header->logicalIndex(position));
    }
    return order;
}

void SortedTableView::SetColumnOrder(const std::vector<int>& order) {
    QHeaderView* header = horizontalHeader();
    const int count = header->count();
    std::vector<int> wanted;
    std::vector<bool> placed(static_cast<std::size_t>(count), false);
    // With 4 columns, {2, 7, 2, 0} leaves {2, 0}; the next loop adds 1 and 3, so wanted names each
    // column once.
    for (const int column : order) {
        if (column >= 0 && column < count && !placed[static_cast<std::size_t>(column)]) {
            placed[static_cast<std::size_t>(column)] = true;
            wanted.push_back(column);
        }
    }
    for (int column = 0; column < count; ++column) {
        if (!placed[static_cast<std::size_t>(column)]) {
            wanted.push_back(column);
        }
    }
    const QSignalBlocker quiet(header);
    // Fills positions from the left. Columns already placed sit left of position, so each move
    // starts at or right of it and leaves them alone. visualIndex is asked anew each time because
    // a move shifts the columns it passes.
    for (int position = 0; position < count; ++position) {
        header->moveSection(header->visualIndex(wanted[static_cast<std::size_t>(position)]),
                            position);
    }
}

std::vector<int> SortedTableView::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model promises no order, so the rows are sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SortedTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        UpdateColours();
    }
}

bool SortedTableView::event(QEvent* event) {
    // The copy keys are taken before the window's shortcuts when this list has something to copy.
    if (event->type() == QEvent::ShortcutOverride && IsCopyKey(*static_cast<QKeyEvent*>(event)) &&
        SelectionText()) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void SortedTableView::keyPressEvent(QKeyEvent* event) {
    if (IsCopyKey(*event)) {
        // An empty but present text still counts and is copied; nullopt hands the key to
        // QTableView.
        if (const std::optional<QString> text = SelectionText()) {
            CopyToClipboard(*text);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void SortedTableView::UpdateSortIndicator() {
    QHeaderView* header = horizontalHeader();
    // This also covers a sort column left over from a wider set of columns.
    if (listModel_ == nullptr || listModel_->SortColumn() < 0 ||
        listModel_->SortColumn() >= header->count()) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicator(listModel_->SortColumn(),
                             listModel_->IsAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void SortedTableView::UpdateColours() {
    // Shaded rows follow the list's own background; the selection keeps its active colours
    // when the list loses the focus. Setting the palette sends another change, which then finds
    // nothing to do.
    QPalette colours = palette();
    colours.setColor(QPalette::AlternateBase, ShadedRowColour(colours.color(QPalette::Base)));
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    // Ends the loop through changeEvent, as the second pass finds both equal. The mask records
    // which colours are set on this widget itself, so it is compared too: a colour may match and
    // still be merely inherited.
    if (colours != palette() || colours.resolveMask() != palette().resolveMask()) {
        setPalette(colours);
    }
}

} // namespace tarnwick::ui
