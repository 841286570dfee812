/*
 * Turns a typed host into a server entry in two steps: accept() checks the port, keeps port and
 * group and starts the look-up, then the watcher's finished signal brings LookedUp(), which gives
 * the address to the document. lookupWanted_ joins the two: it is set while an answer is awaited,
 * cleared by Cancel or by the answer, and keeps OK disabled meanwhile. Because UpdateEnabling()
 * reads the flag, it has to change before SetLookingUp() is called.
 */
#include "ui/dialogs/add_server_dialog.h"

#include "core/document/server_browser_doc.h"
#include "ui/dialogs/host_lookup.h"
#include "ui/dialogs/typed_address.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/group_combo.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarnwick::ui {

CAddServerDlg::CAddServerDlg(CServerBrowserDoc& document, QWidget* parent)
    : QDialog(parent), document_(document), host_(new QLineEdit(this)), group_(new QComboBox(this)),
      lookup_(new QFutureWatcher<std::optional<std::string>>(this)) {
    setWindowTitle(QStringLiteral("Add Server"));
    // Goes in ahead of the sorted groups so that index 0, chosen below, means no favourite group.
    group_->addItem(ToDisplayText(CServerBrowserDoc::kNotAFavourite));
    AppendSortedGroups(group_, document.GetFilterTree().GroupNames());
    group_->setCurrentIndex(0);
    group_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    group_->setMinimumContentsLength(16);
    host_->setPlaceholderText(QStringLiteral("address or name, optionally :port"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QGridLayout(this);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("&Host:"), host_), 0, 0);
    layout->addWidget(host_, 0, 1);
    layout->addWidget(MakeBuddyLabel(QStringLiteral("&Fav group:"), group_), 1, 0);
    layout->addWidget(group_, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);

    connect(buttons, &QDialogButtonBox::accepted, this, &CAddServerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(host_, &QLineEdit::textChanged, this, &CAddServerDlg::UpdateEnabling);
    connect(lookup_, &QFutureWatcherBase::finished, this, &CAddServerDlg::LookedUp);
    host_->setFocus();
    UpdateEnabling();
    ResizeToDialogUnits(this, 249, 50);
}

void CAddServerDlg::accept() {
    // accept() is virtual and can be reached without the button, so the button's state stands in
    // for all the conditions in UpdateEnabling().
    if (!ok_->isEnabled()) {
        return;
    }
    const TypedAddress typed = ReadTypedAddress(FromDisplayText(host_->text()));
    if (typed.portOutOfRange) {
        ShowPlainMessage(this, QMessageBox::Warning, ToDisplayText(kInvalidPort));
        return;
    }
    port_ = typed.port;
    chosenGroup_ = ChosenGroup(group_);
    // The first entry is a label, not a group: the document gets an empty name instead, whatever
    // the letter case.
    if (EqualsIgnoreCase(chosenGroup_, CServerBrowserDoc::kNotAFavourite)) {
        chosenGroup_.clear();
    }
    lookupWanted_ = true;
    SetLookingUp(true);
    lookup_->setFuture(LookUpAddress(typed.host));
}

void CAddServerDlg::reject() {
    // A look-up still running is left to end on its own; its answer is dropped.
    lookupWanted_ = false;
    SetLookingUp(false);
    QDialog::reject();
}

void CAddServerDlg::LookedUp() {
    if (!lookupWanted_) {
        return;
    }
    lookupWanted_ = false;
    SetLookingUp(false);
    const QFuture<std::optional<std::string>> future = lookup_->future();
    // A future can finish without a result, and result() must not be called then; that counts as
    // an unresolved name.
    const std::optional<std::string> address =
        future.resultCount() > 0 ? future.result() : std::nullopt;
    if (!address) {
        ShowPlainMessage(this, QMessageBox::Warning, ToDisplayText(kInvalidHostname));
        host_->setFocus();
        emit LookupDone();
        return;
    }
    const AddServerResult added = document_.AddServer(*address, port_, chosenGroup_);
    if (added.server != nullptr) {
        // Stored before the dialog closes, so Server() already answers when accepted is emitted.
        // With no server the dialog stays open with its entries.
        server_ = added.server;
        QDialog::accept();
    }
    emit LookupDone();
}

void CAddServerDlg::SetLookingUp(bool lookingUp) {
    // Read-only rather than disabled, the field keeps its focus and its text can still be
    // selected.
    host_->setReadOnly(lookingUp);
    group_->setEnabled(!lookingUp);
    if (lookingUp) {
        setCursor(Qt::BusyCursor);
        ok_->setEnabled(false);
    } else {
        unsetCursor();
        UpdateEnabling();
    }
}

void CAddServerDlg::UpdateEnabling() {
    // A host of blanks counts as empty: two spaces trim to nothing and OK stays off.
    ok_->setEnabled(!host_->text().trimmed().isEmpty() && !lookupWanted_ &&
                    document_.GetCurrentGame() != nullptr && !document_.IsBusy());
}

} // namespace tarnwick::ui
