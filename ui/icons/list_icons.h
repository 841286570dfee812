#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tarnwick::ui {

// The 12 x 12 pictures of the server list's password, PunkBuster and watched columns, drawn for
// this project. The device pixel ratio gives sharp pictures on high-density screens.
inline constexpr int kListIconSize = 12;

QPixmap PadlockPixmap(qreal devicePixelRatio = 1.0);
// The padlock drawn to fill a square, for the toolbar's "Show passworded" too.
void DrawPadlock(QPainter& painter, const QRectF& square);
QPixmap PunkBusterPixmap(qreal devicePixelRatio = 1.0);
// An open eye, for the server list's column of watched servers.
QPixmap EyePixmap(qreal devicePixelRatio = 1.0);

} // namespace tarnwick::ui
