#pragma once

#include "core/games/installations.h"
#include "core/masters/master_endpoints.h"

#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {
class GameDefinition;
}

namespace tarnwick::ui {

class CGameConfigPopup;
class SortedListModel;
class SortedTableView;

// One game's page of Configure Games: "Installed", "Force no SMP", the installations and the
// master server, all edited on copies until WriteBack. The list and Add Installation work while
// "Installed" is ticked; Edit and Delete Installation also need a selected row. The master field
// is checked as it is typed in; "Default" puts the built-in master back.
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
    // Whether the master field names a master (a page without a master has nothing to check).
    bool IsMasterValid() const;
    // The master the field names, where it differs from the one the game asks now.
    std::optional<MasterEndpoint> ChangedMaster() const;
    QLineEdit* MasterField() const { return master_; }
    // Puts the copies into the game definition, and the master into the game's master.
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
    void MakeMasterField();
    void CheckMaster();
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
    QLineEdit* master_ = nullptr;
    QPushButton* masterDefault_ = nullptr;
    QLabel* masterHint_ = nullptr;
    CGameConfigPopup* popup_ = nullptr;
    bool changed_ = false;
    bool sized_ = false;
};

} // namespace tarnwick::ui
