/*
 * Shows one server's address, name and masked password, and gives back the edited password. The
 * constructor keeps a copy of the stored password in stored_, which Password compares notes with
 * by passing it to EditedBytes along with the field's text. Nothing is saved here: OK and Cancel
 * only close the dialog with their result.
 */
#include "ui/dialogs/password_dialog.h"

#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/widgets/dialog_units.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarnwick::ui {

CPasswordDlg::CPasswordDlg(std::string_view host, std::uint16_t port, std::string_view name,
                           std::string_view storedPassword, bool kept, QWidget* parent)
    : QDialog(parent), stored_(storedPassword), password_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setText(ToDisplayText(storedPassword));

    QLabel* address = MakePlainLabel(
        FillMessage(QStringLiteral("%1:%2"), ToDisplayText(host), QString::number(port)), this);
    QLabel* serverName = MakePlainLabel(ToDisplayText(name), this);
    for (QLabel* value : {address, serverName}) {
        // Lets the user mark and copy the address or the name with the mouse.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // A long server name breaks into lines instead of widening the dialog.
    serverName->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server:"), address);
    form->addRow(QStringLiteral("Name:"), serverName);
    // The "&" makes Alt+P jump to the field, as the form layout ties the label to it.
    form->addRow(QStringLiteral("&Password:"), password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // notKept_ stays null when the password is kept, so callers of NotKeptNote must check for
    // that.
    if (!kept) {
        notKept_ = MakePlainLabel(QString::fromUtf8(kNotKeptText), this);
        notKept_->setWordWrap(true);
        layout->addWidget(notKept_);
    }
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    password_->setFocus();
    ResizeToDialogUnits(this, 249, 50);
}

std::string CPasswordDlg::Password() const {
    return EditedBytes(password_->text(), stored_);
}

} // namespace tarnwick::ui
