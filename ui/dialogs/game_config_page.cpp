/*
 * Edits one game's settings on working values and puts them into the game only in WriteBack(). The
 * check boxes, the master field and installations_ hold the edits; user changes run through
 * MarkChanged(), which sets changed_ and emits Changed for the surrounding dialog. Installations
 * are kept by version: Fill() builds the rows from them, SelectedVersion() leads from a row back
 * to its version, and the popup's result goes in under its version. The master field exists only
 * for a game with a master server, so master_ may be null.
 */
#include "ui/dialogs/game_config_page.h"

#include "core/games/game_definition.h"
#include "ui/dialogs/game_config_popup.h"
#include "ui/dialogs/master_address.h"
#include "ui/lists/sorted_list_model.h"
#include "ui/lists/sorted_table_view.h"
#include "ui/text/plain_text.h"
#include "ui/widgets/buddy_label.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tarnwick::ui {

CGameConfigPage::CGameConfigPage(GameDefinition& game, QWidget* parent)
    : QWidget(parent), game_(game), installations_(game.GetInstallations()),
      installed_(new QCheckBox(QStringLiteral("Installed"), this)),
      forceNoSMP_(new QCheckBox(QStringLiteral("Force no SMP"), this)),
      model_(new SortedListModel(this)), list_(new SortedTableView(this)),
      add_(new QPushButton(QStringLiteral("Add Installation"), this)),
      edit_(new QPushButton(QStringLiteral("Edit Installation"), this)),
      delete_(new QPushButton(QStringLiteral("Delete Installation"), this)) {
    installed_->setChecked(game.IsInstalled());
    forceNoSMP_->setChecked(game.IsForceNoSMP());

    // The list keeps the order it was filled in until a header is clicked; from then on every
    // refill is sorted the way the header shows.
    model_->SetColumns({{QStringLiteral("Version")},
                        {QStringLiteral("Directory")},
                        {QStringLiteral("Executable")},
                        {QStringLiteral("Parameters")}});
    model_->SetSortColumn(-1);
    model_->SetReverse(true);
    list_->SetListModel(model_);
    list_->SetExtendedSelection(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(installed_, 0, 0);
    layout->addWidget(forceNoSMP_, 0, 2, Qt::AlignRight);
    layout->addWidget(list_, 1, 0, 1, 3);
    layout->addWidget(add_, 2, 0);
    layout->addWidget(edit_, 2, 1, Qt::AlignLeft);
    layout->addWidget(delete_, 2, 2, Qt::AlignRight);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    // Needs the grid layout installed above, since it adds rows 3 and 4 to it.
    MakeMasterField();

    // clicked is not emitted by setChecked(), so setting a box from code marks no change.
    connect(installed_, &QCheckBox::clicked, this, [this] {
        MarkChanged();
        UpdateEnabling();
    });
    connect(forceNoSMP_, &QCheckBox::clicked, this, &CGameConfigPage::MarkChanged);
    connect(add_, &QPushButton::clicked, this, &CGameConfigPage::AddInstallation);
    connect(edit_, &QPushButton::clicked, this, &CGameConfigPage::EditInstallation);
    connect(delete_, &QPushButton::clicked, this, &CGameConfigPage::DeleteInstallation);
    // A Qt view gets a new selection model whenever a model is set, so this is connected after
    // SetListModel(); setting another model later would need a new connection.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CGameConfigPage::UpdateEnabling);
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click follows the button's rule, so nothing opens while editing is disabled.
        if (edit_->isEnabled()) {
            EditInstallation();
        }
    });
    Fill();
}

void CGameConfigPage::MakeMasterField() {
    const MasterServer* master = game_.GetMasterServer();
    // Such a game keeps master_ null: IsMasterValid() is then true and ChangedMaster() empty.
    if (master == nullptr) {
        return;
    }
    const GameId id = game_.GetGameId();
    const QString builtIn = MasterAddressText(id, DefaultMasterEndpoint(id));
    master_ = new QLineEdit(MasterAddressText(id, master->GetEndpoint()), this);
    master_->setObjectName(QStringLiteral("master"));
    masterDefault_ = new QPushButton(QStringLiteral("&Default"), this);
    masterDefault_->setAutoDefault(false);
    masterHint_ = MakePlainLabel(
        (id == GAME_ETQW ? QStringLiteral("The web address of the server list, such as ")
                         : QStringLiteral("A host name or address and a port, such as ")) +
            builtIn,
        this);
    masterHint_->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->addWidget(MakeBuddyLabel(QStringLiteral("&Master server:"), master_));
    row->addWidget(master_, 1);
    row->addWidget(masterDefault_);
    auto* layout = static_cast<QGridLayout*>(this->layout());
    layout->addLayout(row, 3, 0, 1, 3);
    layout->addWidget(masterHint_, 4, 0, 1, 3);

    // textChanged also fires for setText(), textEdited only for the user's typing. So each new
    // text is checked, while the Default button has to mark the change itself.
    connect(master_, &QLineEdit::textChanged, this, &CGameConfigPage::CheckMaster);
    connect(master_, &QLineEdit::textEdited, this, &CGameConfigPage::MarkChanged);
    connect(masterDefault_, &QPushButton::clicked, this, [this, builtIn] {
        master_->setText(builtIn);
        MarkChanged();
    });
    CheckMaster();
}

void CGameConfigPage::CheckMaster() {
    const bool valid = IsMasterValid();
    // A text that names no master shows so at once, and so does the line that says what fits.
    QPalette colours = palette();
    if (!valid) {
        colours.setColor(QPalette::Text, Qt::red);
        colours.setColor(QPalette::WindowText, Qt::red);
    }
    master_->setPalette(colours);
    masterHint_->setPalette(colours);
    const GameId id = game_.GetGameId();
    // Compares what the text means, not its spelling. An unreadable text gives no endpoint, which
    // differs from the default, so the button is then enabled as a way back.
    masterDefault_->setEnabled(ReadMasterAddress(id, master_->text()) !=
                               std::optional(DefaultMasterEndpoint(id)));
    // Sent even if changed_ stays false, because the dialog must look at the validity again.
    emit Changed();
}

bool CGameConfigPage::IsMasterValid() const {
    return master_ == nullptr || ReadMasterAddress(game_.GetGameId(), master_->text());
}

std::optional<MasterEndpoint> CGameConfigPage::ChangedMaster() const {
    if (master_ == nullptr) {
        return std::nullopt;
    }
    const std::optional<MasterEndpoint> typed =
        ReadMasterAddress(game_.GetGameId(), master_->text());
    // A text that reads as the endpoint already in use is no change, even if it was edited.
    if (!typed || *typed == game_.GetMasterServer()->GetEndpoint()) {
        return std::nullopt;
    }
    return typed;
}

void CGameConfigPage::WriteBack() {
    game_.SetInstalled(installed_->isChecked());
    game_.SetForceNoSMP(forceNoSMP_->isChecked());
    game_.SetInstallations(installations_);
    if (const std::optional<MasterEndpoint> master = ChangedMaster()) {
        game_.GetMasterServer()->SetEndpoint(*master);
    }
    // No signal is sent here: the dialog refreshes its buttons once, after the opened pages are
    // written.
    changed_ = false;
}

void CGameConfigPage::AddInstallation() {
    OpenPopup(std::nullopt, Installation{});
}

void CGameConfigPage::EditInstallation() {
    if (const std::optional<std::string> version = SelectedVersion()) {
        // Installation is filled as executable, directory, parameters, while the list shows the
        // directory before the executable.
        OpenPopup(version, {installations_.executables.Get(*version, ""),
                            installations_.directories.Get(*version, ""),
                            installations_.parameters.Get(*version, "")});
    }
}

void CGameConfigPage::DeleteInstallation() {
    const std::optional<std::string> version = SelectedVersion();
    if (!version) {
        return;
    }
    if (!installations_.Remove(*version)) {
        ShowPlainMessage(this, QMessageBox::Warning,
                         QStringLiteral("You cannot remove the default installation."));
        return;
    }
    Fill();
    MarkChanged();
}

void CGameConfigPage::OpenPopup(const std::optional<std::string>& version,
                                const Installation& installation) {
    // One popup at a time: open() returns at once, so a second request can come while the first is
    // up, and only raises it.
    if (popup_ != nullptr) {
        popup_->raise();
        return;
    }
    popup_ = new CGameConfigPopup(game_.GetName(), ServerVersions(), version, installation, this);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    // The popup is captured by value, so this handler does not depend on popup_, which the
    // finished handler clears. It serves adding and editing alike.
    connect(popup_, &QDialog::accepted, this, [this, popup = popup_] {
        installations_.Set(popup->Version(), popup->Result());
        Fill();
        MarkChanged();
    });
    connect(popup_, &QDialog::finished, this, [this] { popup_ = nullptr; });
    popup_->open();
}

void CGameConfigPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing sets the widths; later ones leave the columns as they are.
    if (!sized_) {
        sized_ = true;
        // Once the dialog has laid itself out, the list has the width it is shown with.
        QTimer::singleShot(0, this, [this] {
            // A width of 632 leaves 600, shared as 100, 300, 100 and 100; the lower bound keeps a
            // list narrower than 32 from giving negative widths.
            const int spare = std::max(0, list_->width() - 32);
            list_->SetColumnWidths({spare / 6, spare / 2, spare / 6, spare / 6});
        });
    }
}

void CGameConfigPage::Fill() {
    std::vector<ListRow> rows;
    // The directories decide which versions are listed; one without an executable or parameters
    // still gets its row, with empty cells. The version has to stay in column 0, where
    // SelectedVersion() reads it.
    for (const auto& [version, directory] : installations_.directories.Pairs()) {
        rows.push_back({{version, directory, installations_.executables.Get(version, ""),
                         installations_.parameters.Get(version, "")}});
    }
    model_->SetRows(std::move(rows));
    UpdateEnabling(); // a refill leaves no row selected
}

void CGameConfigPage::UpdateEnabling() {
    const bool installed = installed_->isChecked();
    // Edit and Delete need both the Installed box and a selected row; a selection left in the
    // disabled list does not count.
    const bool selected = installed && !list_->SelectedRows().empty();
    add_->setEnabled(installed);
    list_->setEnabled(installed);
    edit_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void CGameConfigPage::MarkChanged() {
    changed_ = true;
    emit Changed();
}

std::optional<std::string> CGameConfigPage::SelectedVersion() const {
    const std::vector<int> rows = list_->SelectedRows();
    if (rows.empty()) {
        return std::nullopt;
    }
    // Read from the model, since clicking a header can sort the rows into another order than
    // installations_ has.
    return model_->Cell(rows.front(), 0);
}

std::vector<std::string> CGameConfigPage::ServerVersions() const {
    std::vector<std::string> versions;
    if (const MasterServer* master = game_.GetMasterServer()) {
        // One entry per server, in the master's order: duplicates stay in, and a server without a
        // protocol value adds an empty string.
        for (const auto& server : master->Servers()) {
            versions.push_back(server->info.Get("protocol", ""));
        }
    }
    return versions;
}

} // namespace tarnwick::ui
