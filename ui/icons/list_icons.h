#pragma once

#include <QPixmap>

namespace tarnwick::ui {

// The two 12 x 12 pictures of the server list's password and PunkBuster columns, drawn for
// this project. The device pixel ratio gives sharp pictures on high-density screens.
inline constexpr int kListIconSize = 12;

QPixmap PadlockPixmap(qreal devicePixelRatio = 1.0);
QPixmap PunkBusterPixmap(qreal devicePixelRatio = 1.0);

} // namespace tarnwick::ui
