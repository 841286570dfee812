#pragma once

#include <QString>

class QCheckBox;
class QWidget;

namespace tarnwick::ui {

// A check box whose text stands to the left of the box.
QCheckBox* MakeTextLeftCheckBox(const QString& text, QWidget* parent = nullptr);

} // namespace tarnwick::ui
