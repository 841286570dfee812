#pragma once

#include <QDialog>

namespace tarnwick::ui {

// "About Tarnwick": the icon, the version, and where the country data and the flag pictures
// come from, with their licences.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace tarnwick::ui
