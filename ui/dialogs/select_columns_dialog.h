#pragma once

#include "core/games/column_definition.h"

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;

namespace tarnwick::ui {

// "Select Columns": which of the current game's columns the server list shows. Hidden columns
// stand in "Available columns:", shown ones in "Selected columns:", both sorted by title; ">>"
// and "<<" move the selected entries across. OK hides every available column and shows every
// selected one, a newly shown column with no stored position (order -1) so the list puts it
// after the others; Cancel changes nothing. OK waits while no column is selected.
class CSelectColumnsDlg : public QDialog {
    Q_OBJECT
public:
    CSelectColumnsDlg(std::vector<ColumnDefinition>& columns, QWidget* parent = nullptr);

    void accept() override;

private:
    void Move(QListWidget* from, QListWidget* to);
    void UpdateButtons();

    std::vector<ColumnDefinition>& columns_;
    QListWidget* available_;
    QListWidget* selected_;
    QPushButton* show_;
    QPushButton* hide_;
    QPushButton* ok_ = nullptr;
};

} // namespace tarnwick::ui
