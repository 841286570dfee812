/*
 * Shows one settings page per game and carries the edits of the opened pages into the games and
 * the settings store. Each page holds its own edits and emits Changed; UpdateApply() then asks the
 * pages anew whether they are valid and changed, and sets the buttons. pages_ and the tabs share
 * one index, which opened_ and ShowGame() rely on, so tabs must not be moved or removed on their
 * own.
 */
#include "ui/dialogs/configure_games_dialog.h"

#include "core/games/create_games.h"
#include "core/games/game_definition.h"
#include "core/games/game_settings.h"
#include "ui/dialogs/game_config_page.h"
#include "ui/text/display_text.h"
#include "ui/widgets/dialog_units.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick::ui {

CConfigureGamesDlg::CConfigureGamesDlg(std::span<GameDefinition* const> games, SettingsStore& store,
                                       QWidget* parent)
    : QDialog(parent), store_(store), tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(
          QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)) {
    setWindowTitle(QStringLiteral("Configure Games"));
    for (GameDefinition* game : games) {
        auto* page = new CGameConfigPage(*game, tabs_);
        tabs_->addTab(page, ToDisplayText(game->GetName()));
        pages_.push_back(page);
        connect(page, &CGameConfigPage::Changed, this, &CConfigureGamesDlg::UpdateApply);
    }
    // Like a property sheet, only the pages the user has looked at are applied.
    const auto open = [this](int index) {
        if (index >= 0) {
            opened_.insert(index);
        }
    };
    // The first tab became current while the tabs were being added, before the connection below
    // existed, so it is recorded by hand. With no games the index is -1 and is left out.
    open(tabs_->currentIndex());
    connect(tabs_, &QTabWidget::currentChanged, this, open);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CConfigureGamesDlg::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &CConfigureGamesDlg::Apply);
    UpdateApply();
    ResizeToDialogUnits(this, 345, 160);
}

void CConfigureGamesDlg::Apply() {
    if (!AllMastersValid()) {
        return;
    }
    for (const int index : opened_) {
        CGameConfigPage* page = pages_[static_cast<std::size_t>(index)];
        // Asked before WriteBack(), which moves the game's master to the typed one; afterwards the
        // two would be equal and the new master would not reach the settings.
        const std::optional<MasterEndpoint> master = page->ChangedMaster();
        page->WriteBack();
        SaveGameSettings(page->Game(), store_);
        if (master) {
            WriteMasterEndpoint(store_, page->Game().GetGameId(), *master);
        }
    }
    store_.Sync();
    UpdateApply();
}

void CConfigureGamesDlg::accept() {
    // Apply() returns silently when a master is invalid, so the check is made here too; otherwise
    // the dialog would close with nothing applied.
    if (!AllMastersValid()) {
        return;
    }
    Apply();
    QDialog::accept();
}

bool CConfigureGamesDlg::AllMastersValid() const {
    return std::all_of(pages_.begin(), pages_.end(),
                       [](const CGameConfigPage* page) { return page->IsMasterValid(); });
}

void CConfigureGamesDlg::ShowGame(GameId id) {
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        if (pages_[index]->Game().GetGameId() == id) {
            tabs_->setCurrentIndex(static_cast<int>(index));
        }
    }
}

void CConfigureGamesDlg::UpdateApply() {
    // OK and Apply wait while a master field names no master.
    const bool valid = AllMastersValid();
    const bool changed = std::any_of(pages_.begin(), pages_.end(),
                                     [](const CGameConfigPage* page) { return page->IsChanged(); });
    buttons_->button(QDialogButtonBox::Apply)->setEnabled(changed && valid);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

} // namespace tarnwick::ui
