/*
 * Edits a buddy list in a two-column table and hands the result back by value. The constructor
 * makes a row of each Buddy through AddRow, which the Add button also uses for blank rows. While
 * the dialog is open the table alone holds the edits, and the vector passed in is not changed.
 * Buddies() reads the rows back and drops blank and repeated ones, so a caller asks for it once
 * the dialog is accepted.
 */
#include "ui/players/buddies_dialog.h"

#include "core/players/folded_name.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace tarnwick::ui {

namespace {

// The position in this array is the combo box index, both ways: AddRow looks up the index of a
// match, Buddies() turns it back. The clamp there counts on three entries.
constexpr BuddyMatch kMatches[] = {BuddyMatch::Exact, BuddyMatch::Contains, BuddyMatch::Wildcard};

} // namespace

BuddiesDialog::BuddiesDialog(const std::vector<Buddy>& buddies, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Buddies"));
    auto* note = new QLabel(tr("Names are matched without colour codes and case. A wildcard "
                               "pattern takes * for any run of characters and ? for one."),
                            this);
    note->setWordWrap(true);
    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({tr("Name pattern"), tr("Match")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* add = new QPushButton(tr("&Add"), this);
    remove_ = new QPushButton(tr("&Remove"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* side = new QHBoxLayout;
    side->addWidget(add);
    side->addWidget(remove_);
    side->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(table_, 1);
    layout->addLayout(side);
    layout->addWidget(buttons);
    resize(460, 340);

    for (const Buddy& buddy : buddies) {
        AddRow(buddy);
    }
    // The lambda drops the bool that clicked carries, so AddRow takes its default, empty Buddy.
    connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(remove_, &QPushButton::clicked, this, &BuddiesDialog::RemoveSelected);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const auto updateRemove = [this] { remove_->setEnabled(!table_->selectedItems().isEmpty()); };
    connect(table_, &QTableWidget::itemSelectionChanged, this, updateRemove);
    // The signal tells of changes only, so the starting state is set by hand.
    updateRemove();
}

void BuddiesDialog::AddRow(const Buddy& buddy) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(buddy.pattern)));
    auto* match = new QComboBox(table_);
    for (const BuddyMatch kind : kMatches) {
        match->addItem(QString::fromUtf8(BuddyMatchName(kind).data(),
                                         static_cast<qsizetype>(BuddyMatchName(kind).size())));
    }
    match->setCurrentIndex(static_cast<int>(
        std::find(std::begin(kMatches), std::end(kMatches), buddy.match) - std::begin(kMatches)));
    table_->setCellWidget(row, 1, match);
    // A row without a pattern becomes current and opens for typing at once.
    if (buddy.pattern.empty()) {
        table_->setCurrentCell(row, 0);
        table_->editItem(table_->item(row, 0));
    }
}

void BuddiesDialog::RemoveSelected() {
    // Each row once, highest first, since removing a row moves up those below it. With rows 1 and
    // 3 selected, 3 goes and then 1; the other way round, the second removal would hit the former
    // row 4.
    std::set<int, std::greater<>> rows;
    for (const QTableWidgetItem* item : table_->selectedItems()) {
        rows.insert(item->row());
    }
    for (const int row : rows) {
        table_->removeRow(row);
    }
}

std::vector<Buddy> BuddiesDialog::Buddies() const {
    std::vector<Buddy> buddies;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* item = table_->item(row, 0);
        const auto* match = qobject_cast<const QComboBox*>(table_->cellWidget(row, 1));
        if (item == nullptr || match == nullptr) {
            continue;
        }
        Buddy buddy;
        buddy.pattern = item->text().trimmed().toStdString();
        // A combo box without a choice reports -1, which becomes 0, Exact.
        buddy.match = kMatches[std::clamp(match->currentIndex(), 0, 2)];
        // The folded name is just a test; the pattern stays as typed, apart from outer spaces. Of
        // equal buddies the first is kept.
        if (!FoldTypedName(buddy.pattern).empty() &&
            std::find(buddies.begin(), buddies.end(), buddy) == buddies.end()) {
            buddies.push_back(std::move(buddy));
        }
    }
    return buddies;
}

} // namespace tarnwick::ui
