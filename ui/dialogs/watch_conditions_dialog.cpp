/*
 * Edits the conditions of a watch and insists on at least one. Both check boxes call
 * UpdateEnabling, which controls OK, and accept tests the same rule before it writes to the
 * caller's watch. A humans value of 0 means the player condition is off.
 */
#include "ui/dialogs/watch_conditions_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tarnwick::ui {

WatchConditionsDialog::WatchConditionsDialog(WatchedServer& watch, QWidget* parent)
    : QDialog(parent), watch_(watch), humans_(new QCheckBox(QStringLiteral("Has at &least"), this)),
      count_(new QSpinBox(this)),
      freeSlot_(new QCheckBox(QStringLiteral("Has a &free slot"), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(QStringLiteral("Watch conditions"));
    count_->setRange(1, kMaxHumans);
    // The spin box cannot hold 0, so a watch without the player condition shows 1 beside an
    // unticked box. A stored count above kMaxHumans is clamped to it.
    count_->setValue(watch.humans > 0 ? watch.humans : 1);
    humans_->setChecked(watch.humans > 0);
    freeSlot_->setChecked(watch.freeSlot);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tell me when the server:"), this), 0, 0, 1, 3);
    layout->addWidget(humans_, 1, 0);
    layout->addWidget(count_, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("human players"), this), 1, 2);
    layout->addWidget(freeSlot_, 2, 0, 1, 3);
    layout->addWidget(buttons_, 3, 0, 1, 3);
    layout->setColumnStretch(2, 1);

    connect(humans_, &QCheckBox::toggled, this, &WatchConditionsDialog::UpdateEnabling);
    connect(freeSlot_, &QCheckBox::toggled, this, &WatchConditionsDialog::UpdateEnabling);
    connect(buttons_, &QDialogButtonBox::accepted, this, &WatchConditionsDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateEnabling();
}

void WatchConditionsDialog::UpdateEnabling() {
    count_->setEnabled(humans_->isChecked());
    // A watch waits for something.
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(humans_->isChecked() || freeSlot_->isChecked());
}

void WatchConditionsDialog::accept() {
    // The disabled OK button does not stop a direct call to accept. With nothing ticked, the
    // dialog stays open and the watch keeps its old conditions.
    if (!humans_->isChecked() && !freeSlot_->isChecked()) {
        return;
    }
    watch_.humans = humans_->isChecked() ? count_->value() : 0;
    watch_.freeSlot = freeSlot_->isChecked();
    QDialog::accept();
}

} // namespace tarnwick::ui
