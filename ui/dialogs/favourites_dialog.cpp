#include "ui/dialogs/favourites_dialog.h"

#include "servers/info_map.h"
#include "ui/text/display_text.h"
#include "ui/widgets/dialog_units.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick::ui {

namespace {

constexpr int kBytesRole = Qt::UserRole;

} // namespace

CFavouritesDlg::CFavouritesDlg(const std::vector<std::string>& groups, QWidget* parent)
    : QDialog(parent), group_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Favourites"));
    group_->setEditable(true);
    group_->setInsertPolicy(QComboBox::NoInsert);
    std::vector<std::string> sorted = groups;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    for (const std::string& group : sorted) {
        group_->addItem(ToDisplayText(group), QByteArray::fromStdString(group));
    }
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
    ok->setEnabled(false);
    connect(group_, &QComboBox::editTextChanged, this,
            [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ResizeToDialogUnits(this, 178, 54);
}

std::string CFavouritesDlg::GroupName() const {
    const QString text = group_->currentText();
    const int chosen = group_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (chosen >= 0) {
        return group_->itemData(chosen, kBytesRole).toByteArray().toStdString();
    }
    return FromDisplayText(text);
}

} // namespace tarnwick::ui
