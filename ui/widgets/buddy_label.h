#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tarnwick::ui {

// A caption for a field, sharing the field's parent: its mnemonic (if any) and a click on it
// move the focus to the field, and screen readers name the field by it.
QLabel* MakeBuddyLabel(const QString& text, QWidget* field);

} // namespace tarnwick::ui
