#pragma once

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

namespace tarnwick::ui {

// Texts that came over the network are shown literally everywhere. A QLabel, a tool tip and a
// message box guess rich text otherwise, so a server name could draw pictures or links; a
// window title drops "[*]"; chained QString::arg calls would fill a "%1" inside a name.

// A label that never reads its text as markup.
QLabel* MakePlainLabel(const QString& text, QWidget* parent = nullptr);

// A tool tip showing the text as it is.
QString PlainToolTip(const QString& text);

// Sets a window title that shows "[*]" as it is rather than as the modified marker.
void SetPlainWindowTitle(QWidget* window, const QString& title);

// Fills %1, %2, ... of the pattern in one pass, so a value that holds "%1" shows "%1".
template <typename... Values>
QString FillMessage(const QString& pattern, const Values&... values) {
    return pattern.arg(values...);
}

// A message box titled "Tarnwick" showing the text literally. It is window-modal over the
// parent, opened without blocking, and deletes itself when closed.
QMessageBox* ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

} // namespace tarnwick::ui
