/*
 * Fills a form with one installation and reads it back. The constructor puts the offered versions
 * and the installation's texts into the fields, and Browse opens a file chooser whose pick
 * TakeProgram splits into program and directory. OK runs accept, which reads the form through
 * Version and Result and closes the dialog only when nothing required is missing. The installation
 * passed in is copied to original_, so the caller gets the edits only by asking for Version and
 * Result.
 */
#include "ui/dialogs/game_config_popup.h"

#include "core/servers/info_map.h"
#include "ui/text/display_text.h"
#include "ui/text/plain_text.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/dialog_units.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace tarnwick::ui {

namespace {

// QComboBox::addItem stores its data argument under Qt::UserRole, so this has to stay that role
// for the version look-ups to find the bytes.
constexpr int kBytesRole = Qt::UserRole;

// "<default>" and every other version once (letter case aside), sorted as a sorted list box
// sorts: alphabetically, letter case aside.
std::vector<std::string> OfferedVersions(const std::vector<std::string>& serverVersions,
                                         const std::optional<std::string>& edited) {
    std::vector<std::string> offered{std::string(kDefaultInstallation)};
    const auto add = [&offered](const std::string& version) {
        // The first spelling wins: after "1.32b", a server's "1.32B" counts as known and is left
        // out.
        const bool known = std::any_of(offered.begin(), offered.end(), [&](const auto& other) {
            return EqualsIgnoreCase(other, version);
        });
        if (!version.empty() && !known) {
            offered.push_back(version);
        }
    };
    // Goes in before the server versions, so its own spelling is kept and it is offered even when
    // no server reports it.
    if (edited) {
        add(*edited);
    }
    for (const std::string& version : serverVersions) {
        add(version);
    }
    // "<default>" gets no fixed place at the top: '<' sorts after digits and before letters, so
    // "1.32" stands above it and "beta" below.
    std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    return offered;
}

} // namespace

CGameConfigPopup::CGameConfigPopup(const std::string& gameName,
                                   const std::vector<std::string>& serverVersions,
                                   const std::optional<std::string>& version,
                                   const Installation& installation, QWidget* parent)
    : QDialog(parent), gameName_(gameName), original_(installation), version_(new QComboBox(this)),
      directory_(new QLineEdit(this)), executable_(new QLineEdit(this)),
      parameters_(new QLineEdit(this)) {
    // Titled by its job: a new installation, or the one of a version.
    setWindowTitle(version ? QStringLiteral("Edit Installation")
                           : QStringLiteral("Add Installation"));

    for (const std::string& offered : OfferedVersions(serverVersions, version)) {
        version_->addItem(ToDisplayText(offered), QByteArray::fromStdString(offered));
    }
    // A combo box selects its first entry by itself as entries are added. Clearing that makes a
    // new installation start without a version, which accept then asks for.
    version_->setCurrentIndex(-1);
    if (version) {
        for (int i = 0; i < version_->count(); ++i) {
            // Letter case is ignored because the list holds one spelling per version: an edited
            // "<DEFAULT>" has to find the entry "<default>".
            if (EqualsIgnoreCase(version_->itemData(i, kBytesRole).toByteArray().toStdString(),
                                 *version)) {
                version_->setCurrentIndex(i);
            }
        }
        version_->setEnabled(false);
    }
    directory_->setText(ToDisplayText(installation.directory));
    executable_->setText(ToDisplayText(installation.executable));
    parameters_->setText(ToDisplayText(installation.parameters));

    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Enter in a text
    // field from opening the chooser.
    browse->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QGridLayout(this);
    const auto addRow = [&](int row, const QString& text, QWidget* field) {
        layout->addWidget(MakeBuddyLabel(text, field), row, 0);
        layout->addWidget(field, row, 1);
    };
    addRow(0, QStringLiteral("Version:"), version_);
    addRow(1, QStringLiteral("Install directory:"), directory_);
    layout->addWidget(browse, 1, 2);
    addRow(2, QStringLiteral("Application name:"), executable_);
    addRow(3, QStringLiteral("Additional parameters:"), parameters_);
    // The empty row 4 takes any extra height, so the fields stay together at the top.
    layout->setRowStretch(4, 1);
    layout->addWidget(buttons, 5, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    connect(browse, &QPushButton::clicked, this, &CGameConfigPopup::Browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGameConfigPopup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ResizeToDialogUnits(this, 296, 102);
}

// Gives the bytes stored with the entry, not its display text. Without a selection the index is -1
// and the result is empty, which accept takes as "no version chosen".
std::string CGameConfigPopup::Version() const {
    return version_->currentIndex() < 0
               ? std::string()
               : version_->currentData(kBytesRole).toByteArray().toStdString();
}

Installation CGameConfigPopup::Result() const {
    // The braces fill the members by position: the executable comes first, although the form shows
    // the directory above it. Each text is paired with the original value of the same field.
    return {EditedBytes(executable_->text(), original_.executable),
            EditedBytes(directory_->text(), original_.directory),
            EditedBytes(parameters_->text(), original_.parameters)};
}

void CGameConfigPopup::accept() {
    const Installation entered = Result();
    // The first empty value in this order picks the message: with a version chosen and both other
    // fields empty, the user is asked for the executable. Parameters may stay empty. Only
    // emptiness is tested, not whether the program or directory exists.
    const char* missing = Version().empty() ? "You must select the version for this installation"
                          : entered.executable.empty() ? "You must enter the name of the executable"
                          : entered.directory.empty()
                              ? "You must select the directory where the game is installed"
                              : nullptr;
    if (missing != nullptr) {
        ShowPlainMessage(this, QMessageBox::Warning, QString::fromLatin1(missing));
        // Returning without calling QDialog::accept keeps the form open with its entries.
        return;
    }
    QDialog::accept();
}

void CGameConfigPopup::Browse() {
    // One chooser at a time: another click brings the open one to the front.
    if (browser_ != nullptr) {
        browser_->raise();
        return;
    }
    // Linux programs have no extension to filter by, so the filter shows every file.
    const QString filter =
        FillMessage(QStringLiteral("%1 Installation (*)"), ToDisplayText(gameName_));
    browser_ = new QFileDialog(this, QStringLiteral("Open"), directory_->text(), filter);
    // The chooser deletes itself once closed, so browser_ must be reset when it finishes.
    browser_->setAttribute(Qt::WA_DeleteOnClose);
    browser_->setFileMode(QFileDialog::ExistingFile);
    browser_->setAcceptMode(QFileDialog::AcceptOpen);
    if (!executable_->text().isEmpty()) {
        browser_->selectFile(executable_->text());
    }
    connect(browser_, &QFileDialog::fileSelected, this, &CGameConfigPopup::TakeProgram);
    // Sent after a pick and after a cancel alike. Without the reset, the next Browse would raise a
    // deleted dialog.
    connect(browser_, &QDialog::finished, this, [this] { browser_ = nullptr; });
    // Returns at once; the pick arrives later in TakeProgram.
    browser_->open();
}

// Splits the chosen path over two fields: "/opt/game/run.x86" gives the program "run.x86" and the
// directory "/opt/game/".
void CGameConfigPopup::TakeProgram(const QString& path) {
    const QFileInfo program(path);
    QString folder = program.absolutePath();
    // absolutePath ends without a slash except for the root folder, where adding one would give
    // "//".
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    executable_->setText(program.fileName());
    directory_->setText(folder);
    directory_->setFocus();
    // With the cursor at the end, the last folders of a long path stay in view.
    directory_->setCursorPosition(static_cast<int>(directory_->text().size()));
}

} // namespace tarnwick::ui
