#pragma once

#include "core/players/buddy_list.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTableWidget;

namespace tarnwick::ui {

// "Buddies": the buddy list every game shares, one row per buddy: the name pattern (edited in
// place) and how it matches (exact, contains, wildcard). Add, Remove; OK keeps the rows whose
// pattern is more than colour codes.
class BuddiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit BuddiesDialog(const std::vector<Buddy>& buddies, QWidget* parent = nullptr);

    std::vector<Buddy> Buddies() const;
    QTableWidget* Table() const { return table_; }
    // Appends a row and starts editing its pattern.
    void AddRow(const Buddy& buddy = {});

private:
    void RemoveSelected();

    QTableWidget* table_;
    QPushButton* remove_;
};

} // namespace tarnwick::ui
