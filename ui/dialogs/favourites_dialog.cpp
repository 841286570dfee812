/*
 * Asks for one group name in a combo box filled with the sorted groups. The caller runs the dialog
 * and, once it is accepted, reads GroupName(), which works from the combo box and so needs the
 * dialog still alive.
 */
#include "ui/dialogs/favourites_dialog.h"

#include "ui/widgets/dialog_units.h"
#include "ui/widgets/group_combo.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick::ui {

CFavouritesDlg::CFavouritesDlg(const std::vector<std::string>& groups, QWidget* parent)
    : QDialog(parent), group_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Favourites"));
    AppendSortedGroups(group_, groups);
    // Drops whatever filling the box selected, so that the field starts empty and matches the
    // disabled OK.
    group_->setCurrentIndex(-1);
    group_->clearEditText();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Group name:"), group_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    // A group needs a name: an empty one could never be chosen as a filter.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Set by hand because the field was emptied before the connection below, which only reports
    // later changes.
    ok->setEnabled(false);
    connect(group_, &QComboBox::editTextChanged, this,
            [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ResizeToDialogUnits(this, 178, 54);
}

std::string CFavouritesDlg::GroupName() const {
    return ChosenGroup(group_);
}

} // namespace tarnwick::ui
