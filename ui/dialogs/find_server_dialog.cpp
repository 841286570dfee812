/*
 * Collects a search text and two options and leaves the searching to the caller, who reads them
 * after the dialog is accepted. An empty text is held back twice: the button is disabled, and
 * accept() ignores the call.
 */
#include "ui/dialogs/find_server_dialog.h"

#include "ui/widgets/buddy_label.h"
#include "ui/widgets/dialog_units.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarnwick::ui {

CFindServerDlg::CFindServerDlg(QWidget* parent)
    : QDialog(parent), text_(new QLineEdit(this)),
      caseSensitive_(new QCheckBox(QStringLiteral("Case sensitive"), this)),
      nameOnly_(new QCheckBox(QStringLiteral("Name only"), this)) {
    setWindowTitle(QStringLiteral("Find Server"));
    auto* find = new QPushButton(QStringLiteral("Find"), this);
    find->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("&Search for:"), text_), 0, 0);
    layout->addWidget(text_, 0, 1, 1, 2);
    layout->addWidget(find, 0, 3);
    layout->addWidget(caseSensitive_, 1, 1);
    layout->addWidget(nameOnly_, 1, 2);
    layout->setColumnStretch(2, 1);
    // accept() is virtual, so the click runs the override below although QDialog's function is
    // named.
    connect(find, &QPushButton::clicked, this, &QDialog::accept);
    // Nothing to look for, nothing to find.
    find->setEnabled(false);
    // The text is not trimmed: a single space enables Find and can be searched for.
    connect(text_, &QLineEdit::textChanged, find,
            [find](const QString& text) { find->setEnabled(!text.isEmpty()); });
    ResizeToDialogUnits(this, 254, 41);
}

void CFindServerDlg::accept() {
    // Covers calls that do not come through the button.
    if (!text_->text().isEmpty()) {
        QDialog::accept();
    }
}

QString CFindServerDlg::Text() const {
    return text_->text();
}

bool CFindServerDlg::IsCaseSensitive() const {
    return caseSensitive_->isChecked();
}

bool CFindServerDlg::IsNameOnly() const {
    return nameOnly_->isChecked();
}

} // namespace tarnwick::ui
