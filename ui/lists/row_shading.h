#pragma once

#include <QColor>
#include <QObject>

namespace tarnwick::ui {

// The colour of every other row: the list's background made lighter by 0x14 in each of red,
// green and blue when its 0x00BBGGRR value is below 0x808081, otherwise darker by as much
// (each channel kept within 0 to 255).
QColor ShadedRowColour(const QColor& background);

// The "ShadeAlternateRows" switch, one for all list panes: each SortedTableView given it
// follows its changes at once.
class RowShading : public QObject {
    Q_OBJECT
public:
    explicit RowShading(bool enabled, QObject* parent = nullptr);

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);

signals:
    void Changed(bool enabled);

private:
    bool enabled_;
};

} // namespace tarnwick::ui
