/*
 * Lets the user divide a game's columns between two sorted lists and stores the division on OK.
 * Each entry carries its column's index in columns_, so sorting and moving entries does not lose
 * the column. Move carries entries across and UpdateButtons then decides which buttons work.
 * columns_ refers to the caller's vector and is written only in accept, so the vector must outlive
 * the dialog and keep its order and size while it is open.
 */
#include "ui/dialogs/select_columns_dialog.h"

#include "ui/text/display_text.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/dialog_units.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick::ui {

namespace {

// An entry of either list: a column's title, carrying the column's index. Entries sort
// alphabetically, letter case aside.
class ColumnItem : public QListWidgetItem {
public:
    ColumnItem(const QString& title, int column) : QListWidgetItem(title) {
        setData(Qt::UserRole, column);
    }
    int Column() const { return data(Qt::UserRole).toInt(); }
    bool operator<(const QListWidgetItem& other) const override {
        // Titles that differ only in letter case, such as "Ping" and "ping", are ordered by their
        // exact text, so their order does not depend on which was added first.
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};

QListWidget* MakeList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries are placed by ColumnItem's comparison as they are added, so a row number says
    // nothing about the column's index.
    list->setSortingEnabled(true);
    return list;
}

} // namespace

CSelectColumnsDlg::CSelectColumnsDlg(std::vector<ColumnDefinition>& columns, QWidget* parent)
    : QDialog(parent), columns_(columns), available_(MakeList(QStringLiteral("available"), this)),
      selected_(MakeList(QStringLiteral("selected"), this)),
      show_(new QPushButton(QStringLiteral(">>"), this)),
      hide_(new QPushButton(QStringLiteral("<<"), this)) {
    setWindowTitle(QStringLiteral("Select Columns"));

    for (std::size_t i = 0; i < columns_.size(); ++i) {
        QListWidget* list = columns_[i].hidden ? available_ : selected_;
        list->addItem(new ColumnItem(ToDisplayText(columns_[i].title), static_cast<int>(i)));
    }

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    // Has to be set before the first UpdateButtons call, which uses it.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(show_);
    moves->addWidget(hide_);
    moves->addStretch();
    for (QPushButton* move : {show_, hide_}) {
        // Keeps Enter from moving columns.
        move->setAutoDefault(false);
    }

    auto* layout = new QGridLayout(this);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("Available columns:"), available_), 0, 0);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("Selected columns:"), selected_), 0, 2);
    layout->addWidget(available_, 1, 0);
    layout->addLayout(moves, 1, 1);
    layout->addWidget(selected_, 1, 2);
    layout->addWidget(buttons, 1, 3, Qt::AlignTop);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);

    connect(show_, &QPushButton::clicked, this, [this] { Move(available_, selected_); });
    connect(hide_, &QPushButton::clicked, this, [this] { Move(selected_, available_); });
    for (QListWidget* list : {available_, selected_}) {
        connect(list, &QListWidget::itemSelectionChanged, this, &CSelectColumnsDlg::UpdateButtons);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the opening state: with nothing selected yet, both move buttons are off.
    UpdateButtons();
    ResizeToDialogUnits(this, 377, 201);
}

// Works in two passes: it adds copies of the selected entries to the other list, then removes the
// originals. The copies arrive unselected, so the opposite button does not become active through
// them.
void CSelectColumnsDlg::Move(QListWidget* from, QListWidget* to) {
    int firstRemoved = -1;
    for (int row = 0; row < from->count(); ++row) {
        if (from->item(row)->isSelected()) {
            firstRemoved = firstRemoved < 0 ? row : firstRemoved;
            const auto* item = static_cast<const ColumnItem*>(from->item(row));
            to->addItem(new ColumnItem(item->text(), item->Column()));
        }
    }
    if (firstRemoved < 0) {
        return;
    }
    // Goes from the bottom up, so that a removal does not shift rows still to be visited.
    for (int row = from->count() - 1; row >= 0; --row) {
        if (from->item(row)->isSelected()) {
            // takeItem hands the entry over to the caller, who must delete it.
            delete from->takeItem(row);
        }
    }
    if (from->count() > 0) {
        // Selects the entry that moved up into the first gap, so repeated clicks move one column
        // after another. Removing rows 1 and 3 of five leaves three and selects row 1; removing
        // only row 4 leaves four and selects row 3, the last.
        const int row = std::min(firstRemoved, from->count() - 1);
        from->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // The OK button depends on the number of entries, which can change without a selection signal
    // from that list.
    UpdateButtons();
}

void CSelectColumnsDlg::UpdateButtons() {
    show_->setEnabled(!available_->selectedItems().isEmpty());
    hide_->setEnabled(!selected_->selectedItems().isEmpty());
    // A list without a column to show would show nothing at all.
    ok_->setEnabled(selected_->count() > 0);
}

void CSelectColumnsDlg::accept() {
    // The disabled OK button does not stop a direct call of accept, so the rule is checked here
    // too.
    if (selected_->count() == 0) {
        return;
    }
    // Leads from a list row to the caller's column through the index stored in the entry.
    const auto columnOf = [this](QListWidget* list, int row) -> ColumnDefinition& {
        const int column = static_cast<const ColumnItem*>(list->item(row))->Column();
        return columns_.at(static_cast<std::size_t>(column));
    };
    for (int row = 0; row < available_->count(); ++row) {
        columnOf(available_, row).hidden = true;
    }
    for (int row = 0; row < selected_->count(); ++row) {
        ColumnDefinition& column = columnOf(selected_, row);
        // hidden still holds the value from before the dialog, so a column moved out and back
        // again keeps its stored position; only one that was really hidden gets -1.
        if (column.hidden) {
            column.hidden = false;
            column.order = -1;
        }
    }
    QDialog::accept();
}

} // namespace tarnwick::ui
