#pragma once

#include <QIcon>

namespace tarnwick::ui {

// The application's icon (ours, drawn for this project), sharp at every usual size: the
// window, the task bar, the tray and the About box use it.
QIcon ApplicationIcon();

} // namespace tarnwick::ui
