/*
 * Draws small pictures from vector shapes on a 12-unit square and returns them as transparent
 * pixmaps. Painted prepares the pixmap and the painter, and each picture function hands it the
 * drawing steps as a lambda. The padlock's steps stand apart in DrawPadlock, so that other
 * painters can use them too.
 */
#include "ui/icons/list_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tarnwick::ui {

namespace {

// A ratio of 1.5 allocates 18 x 18 real pixels. The pixmap is tagged with the ratio before the
// painter opens on it, so draw still works in 12 logical units.
template <typename Draw>
QPixmap Painted(qreal devicePixelRatio, Draw draw) {
    const int pixels = qRound(kListIconSize * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

} // namespace

// Maps the 12-unit grid onto the square, so a 24 x 24 square doubles the coordinates and the pen
// widths. The save and restore pair gives the caller back its transform, pen and brush.
void DrawPadlock(QPainter& painter, const QRectF& square) {
    painter.save();
    painter.translate(square.topLeft());
    painter.scale(square.width() / kListIconSize, square.height() / kListIconSize);
    // The shackle: a steel arch above the body.
    QPainterPath shackle;
    shackle.moveTo(3.75, 6.0);
    shackle.lineTo(3.75, 4.0);
    // The arc starts at 180 degrees, the left end of its box at (3.75, 3.5), and the negative
    // sweep takes it clockwise over the top to (8.25, 3.5).
    shackle.arcTo(QRectF(3.75, 1.0, 4.5, 5.0), 180.0, -180.0);
    shackle.lineTo(8.25, 6.0);
    painter.setPen(QPen(QColor(0x55, 0x5d, 0x66), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    // The body: brass with a darker rim and a keyhole.
    painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1.0));
    painter.setBrush(QColor(0xf2, 0xb8, 0x2e));
    // Painted after the shackle, whose legs run down to 6.0, so the body's top edge at 5.5 covers
    // their ends.
    painter.drawRoundedRect(QRectF(1.5, 5.5, 9.0, 6.0), 1.2, 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4a, 0x30, 0x00));
    painter.drawEllipse(QPointF(6.0, 8.0), 1.1, 1.1);
    painter.drawRect(QRectF(5.5, 8.0, 1.0, 2.2));
    painter.restore();
}

QPixmap PadlockPixmap(qreal devicePixelRatio) {
    return Painted(devicePixelRatio, [](QPainter& painter) {
        DrawPadlock(painter, QRectF(0, 0, kListIconSize, kListIconSize));
    });
}

QPixmap PunkBusterPixmap(qreal devicePixelRatio) {
    return Painted(devicePixelRatio, [](QPainter& painter) {
        // A shield with a tick: the server runs an anti-cheat guard.
        QPainterPath shield;
        shield.moveTo(6.0, 0.75);
        shield.lineTo(10.75, 2.5);
        shield.cubicTo(10.75, 7.0, 8.5, 9.75, 6.0, 11.25);
        shield.cubicTo(3.5, 9.75, 1.25, 7.0, 1.25, 2.5);
        shield.closeSubpath();
        painter.setPen(QPen(QColor(0x0e, 0x23, 0x4a), 1.0));
        painter.setBrush(QColor(0x25, 0x5c, 0xc4));
        painter.drawPath(shield);
        QPainterPath tick;
        tick.moveTo(3.6, 5.8);
        tick.lineTo(5.4, 7.7);
        tick.lineTo(8.6, 3.9);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    });
}

QPixmap EyePixmap(qreal devicePixelRatio) {
    return Painted(devicePixelRatio, [](QPainter& painter) {
        // The lids: two arcs meeting at the corners, the white of the eye between them.
        QPainterPath lids;
        lids.moveTo(0.75, 6.0);
        // A quadratic curve goes halfway to its control point here: the upper lid peaks at y =
        // 2.75, not -0.5, and the lower one bottoms at 9.25.
        lids.quadTo(6.0, -0.5, 11.25, 6.0);
        lids.quadTo(6.0, 12.5, 0.75, 6.0);
        lids.closeSubpath();
        painter.setPen(QPen(QColor(0x1f, 0x2a, 0x36), 1.0));
        painter.setBrush(Qt::white);
        painter.drawPath(lids);
        // The iris and the pupil.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2e, 0x7d, 0x5b));
        painter.drawEllipse(QPointF(6.0, 6.0), 2.4, 2.4);
        painter.setBrush(QColor(0x10, 0x14, 0x18));
        painter.drawEllipse(QPointF(6.0, 6.0), 1.1, 1.1);
    });
}

} // namespace tarnwick::ui
