#pragma once

class QWidget;

namespace tarnwick::ui {

// Places the dialog, before it is shown, centred over the window: over the screen's work area
// where the window is maximised, since a window manager may not have maximised it yet (at the
// first start the window shows a moment before it fills the screen).
void CentreOverWindow(QWidget& dialog, const QWidget& window);

} // namespace tarnwick::ui
