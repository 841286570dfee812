#pragma once

#include "core/games/installations.h"

#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;

namespace tarnwick {
class GameDefinition;
}

namespace tarnwick::ui {

class CGameConfigPopup;
class SortedListModel;
class SortedTableView;

// One game's page of Configure Games: "Installed", "Force no SMP" and the installations, all
// edited on copies until WriteBack. The list and Add Installation work while "Installed" is
// ticked; Edit and Delete Installation also need a selected row.
class CGameConfigPage : public QWidget {
    Q_OBJECT
public:
    explicit CGameConfigPage(GameDefinition& game, QWidget* parent = nullptr);

    GameDefinition& Game() const { return game_; }
    const Installations& EditedInstallations() const { return installations_; }
    SortedTableView* List() const { return list_; }
    // The installation editor while it is open, else null.
    CGameConfigPopup* OpenPopup() const { return popup_; }

    // Whether the copies changed since the page opened or was last written back.
    bool IsChanged() const { return changed_; }
    // Puts the copies into the game definition.
    void WriteBack();

    void AddInstallation();
    void EditInstallation();
    void DeleteInstallation();

signals:
    void Changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OpenPopup(const std::optional<std::string>& version, const Installation& installation);
    void Fill();
    void UpdateEnabling();
    void MarkChanged();
    // The version of the first selected row, if any.
    std::optional<std::string> SelectedVersion() const;
    std::vector<std::string> ServerVersions() const;

    GameDefinition& game_;
    Installations installations_;
    QCheckBox* installed_;
    QCheckBox* forceNoSMP_;
    SortedListModel* model_;
    SortedTableView* list_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
    CGameConfigPopup* popup_ = nullptr;
    bool changed_ = false;
    bool sized_ = false;
};

} // namespace tarnwick::ui
