#pragma once

#include "core/games/installations.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFileDialog;
class QLineEdit;

namespace tarnwick::ui {

// One installation of a game: the version it serves, its directory, program and additional
// parameters. Adding offers "<default>" and the protocol versions of the game's servers;
// editing keeps the version fixed. OK checks that a version, a program and a directory are
// given, in that order, and stays open with a message for the first one missing.
class CGameConfigPopup : public QDialog {
    Q_OBJECT
public:
    // gameName names the game in the program chooser's filter; serverVersions are the
    // "protocol" values of the game's servers (empty ones and repeats are left out). A given
    // version is the one being edited.
    CGameConfigPopup(const std::string& gameName, const std::vector<std::string>& serverVersions,
                     const std::optional<std::string>& version, const Installation& installation,
                     QWidget* parent = nullptr);

    // The chosen version ("" while none is) and the installation as entered.
    std::string Version() const;
    Installation Result() const;

    // The program chooser while it is open, else null.
    QFileDialog* OpenBrowser() const { return browser_; }

    void accept() override;

private:
    void Browse();
    void TakeProgram(const QString& path);

    std::string gameName_;
    Installation original_;
    QComboBox* version_;
    QLineEdit* directory_;
    QLineEdit* executable_;
    QLineEdit* parameters_;
    QFileDialog* browser_ = nullptr;
};

} // namespace tarnwick::ui
