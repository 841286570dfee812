#pragma once

#include <QSize>

class QWidget;

namespace tarnwick::ui {

// A size given in dialog units (a quarter of the font's average character width across, an
// eighth of its height down) in pixels for the widget's font, so a dialog keeps its designed
// proportions at any font size.
QSize DialogUnits(const QWidget* widget, int width, int height);

// Makes the dialog at least that large in dialog units; its layout may ask for more.
void ResizeToDialogUnits(QWidget* dialog, int width, int height);

} // namespace tarnwick::ui
