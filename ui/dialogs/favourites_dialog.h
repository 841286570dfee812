#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;

namespace tarnwick::ui {

// "Favourites": the name of a favourite group, typed or chosen from the groups in use. OK
// waits for a name.
class CFavouritesDlg : public QDialog {
    Q_OBJECT
public:
    CFavouritesDlg(const std::vector<std::string>& groups, QWidget* parent = nullptr);

    // The group as typed, or the chosen group's own bytes.
    std::string GroupName() const;
    QComboBox* GroupField() const { return group_; }

private:
    QComboBox* group_;
};

} // namespace tarnwick::ui
