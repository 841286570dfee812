#pragma once

#include "core/base/game_id.h"

#include <QDialog>
#include <set>
#include <span>
#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace tarnwick {
class GameDefinition;
class SettingsStore;
} // namespace tarnwick

namespace tarnwick::ui {

class CGameConfigPage;

// "Configure Games": one page per game, in the games' order. Apply and OK put every opened
// page's copies into its game and save that game's settings at once, and a master set on a page
// into the game's master and the settings; Cancel drops what was not applied. Neither OK nor
// Apply works while a master field names no master.
class CConfigureGamesDlg : public QDialog {
    Q_OBJECT
public:
    CConfigureGamesDlg(std::span<GameDefinition* const> games, SettingsStore& store,
                       QWidget* parent = nullptr);

    const std::vector<CGameConfigPage*>& Pages() const { return pages_; }
    QTabWidget* Tabs() const { return tabs_; }

    // Opens on the page of that game.
    void ShowGame(GameId id);

    void Apply();
    void accept() override;

private:
    void UpdateApply();
    bool AllMastersValid() const;

    SettingsStore& store_;
    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    std::vector<CGameConfigPage*> pages_;
    std::set<int> opened_;
};

} // namespace tarnwick::ui
