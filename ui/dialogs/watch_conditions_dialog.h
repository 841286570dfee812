#pragma once

#include "core/watch/watch_list.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QSpinBox;

namespace tarnwick::ui {

// "Watch conditions": what the selected servers are watched for, "Has at least N human players"
// and/or "Has a free slot". OK (only with one condition ticked) writes them into the watch given;
// Cancel leaves it alone.
class WatchConditionsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxHumans = 256;

    WatchConditionsDialog(WatchedServer& watch, QWidget* parent = nullptr);

    void accept() override;

    QCheckBox* HumansBox() const { return humans_; }
    QSpinBox* HumansCount() const { return count_; }
    QCheckBox* FreeSlotBox() const { return freeSlot_; }

private:
    void UpdateEnabling();

    WatchedServer& watch_;
    QCheckBox* humans_;
    QSpinBox* count_;
    QCheckBox* freeSlot_;
    QDialogButtonBox* buttons_;
};

} // namespace tarnwick::ui
