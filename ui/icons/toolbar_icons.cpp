/*
 * Supplies the icon of a toolbar button, from the desktop theme where possible and otherwise drawn
 * from vector shapes. ToolbarIcon builds the drawn icon first, then asks ThemeName for a name;
 * with none, the drawn icon is the result. DrawnToolbarIcon opens a fresh painter for each size,
 * scales it and calls Draw, which picks the shapes for the picture. The drawing helpers share that
 * painter and leave their pen and brush set, so each shape sets what it needs before it draws.
 */
#include "ui/icons/toolbar_icons.h"

#include "ui/icons/list_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace tarnwick::ui {

namespace {

// Every picture is drawn on a grid of 24 units, scaled to the size asked for.
constexpr qreal kGrid = 24.0;

const QColor kOutline(0x1f, 0x29, 0x33);
const QColor kBlue(0x2f, 0x6f, 0xd0);
const QColor kGreen(0x2e, 0xa0, 0x4f);
const QColor kRed(0xd0, 0x32, 0x2f);
const QColor kPaper(0xf6, 0xf7, 0xf9);

// The width is in grid units and scales with the picture: 1.5 comes out 1 pixel wide in a 16-pixel
// icon and 3 pixels wide in a 48-pixel one.
QPen Outline(qreal width = 1.5) {
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The point (x, y) is the centre of the head, not of the figure. With y = 6 and scale 1.4 the
// head's top is at about 2.4 and the body's base at 18.6.
void DrawPerson(QPainter& painter, qreal x, qreal y, qreal scale, bool filled) {
    painter.setPen(Outline(1.3));
    painter.setBrush(filled ? QBrush(kBlue) : QBrush(Qt::NoBrush));
    painter.drawEllipse(QPointF(x, y), 2.6 * scale, 2.6 * scale);
    QPainterPath body;
    body.moveTo(x - 4.6 * scale, y + 9.0 * scale);
    // Both control points lie 4 units below the head's centre, which makes the shoulders peak at
    // 5.25 units, clear of the head's radius of 2.6 (all times scale).
    body.cubicTo(x - 4.6 * scale, y + 4.0 * scale, x + 4.6 * scale, y + 4.0 * scale,
                 x + 4.6 * scale, y + 9.0 * scale);
    body.closeSubpath();
    painter.drawPath(body);
}

// The right side runs from the top point to the tip at (12, 21.5), and the left side climbs back
// as its mirror about x = 12. Closing the path adds the last edge, from (3.5, 5) to the top.
QPainterPath Shield() {
    QPainterPath shield;
    shield.moveTo(12.0, 2.0);
    shield.lineTo(20.5, 5.0);
    shield.cubicTo(20.5, 13.5, 16.5, 18.5, 12.0, 21.5);
    shield.cubicTo(7.5, 18.5, 3.5, 13.5, 3.5, 5.0);
    shield.closeSubpath();
    return shield;
}

// Leaves the white tick pen set, so a caller that draws over the shield sets its own pen first, as
// the ShowWithoutPB case does with its red stroke.
void DrawShield(QPainter& painter) {
    painter.setPen(Outline());
    painter.setBrush(kBlue);
    painter.drawPath(Shield());
    QPainterPath tick;
    tick.moveTo(8.0, 11.5);
    tick.lineTo(11.0, 14.5);
    tick.lineTo(16.5, 8.0);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

// There is no default label, so a compiler can warn when a new enumerator has no case here. A
// value that matches no case draws nothing and leaves the picture transparent.
void Draw(QPainter& painter, ToolbarPicture picture) {
    switch (picture) {
    case ToolbarPicture::Connect: {
        // Play: join the game.
        QPainterPath play;
        play.moveTo(7.0, 4.0);
        play.lineTo(20.0, 12.0);
        play.lineTo(7.0, 20.0);
        play.closeSubpath();
        painter.setPen(Outline());
        painter.setBrush(kGreen);
        painter.drawPath(play);
        return;
    }
    case ToolbarPicture::QuickJoin: {
        // A star: the best one, picked for you.
        QPainterPath star;
        for (int point = 0; point < 10; ++point) {
            // Even points lie on the outer radius and odd ones on the inner, 36 degrees apart. As
            // y grows downward, the -90 puts point 0 straight up, at (12, 2.5).
            const qreal radius = point % 2 == 0 ? 10.0 : 4.2;
            const qreal angle = (point * 36.0 - 90.0) * 3.14159265358979 / 180.0;
            const QPointF at(12.0 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
            if (point == 0) {
                star.moveTo(at);
            } else {
                star.lineTo(at);
            }
        }
        star.closeSubpath();
        painter.setPen(Outline());
        painter.setBrush(QColor(0xf2, 0xb8, 0x22));
        painter.drawPath(star);
        return;
    }
    case ToolbarPicture::ViewDetails: {
        // A sheet of settings.
        painter.setPen(Outline());
        painter.setBrush(kPaper);
        painter.drawRoundedRect(QRectF(4.5, 2.5, 15.0, 19.0), 1.5, 1.5);
        painter.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
        for (const qreal y : {7.0, 11.0, 15.0}) {
            painter.drawLine(QPointF(8.0, y), QPointF(16.0, y));
        }
        return;
    }
    case ToolbarPicture::RefreshSelected: {
        // A circling arrow.
        QPainterPath arc;
        // Starts the path at the arc's own beginning; arcTo alone would first draw a line to it
        // from the origin. The sweep goes counter-clockwise from 60 to 330 degrees, and the
        // quarter left open makes room for the arrow head at the 60-degree end.
        arc.arcMoveTo(QRectF(4.5, 4.5, 15.0, 15.0), 60.0);
        arc.arcTo(QRectF(4.5, 4.5, 15.0, 15.0), 60.0, 270.0);
        painter.setPen(QPen(kGreen, 3.0, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arc);
        QPainterPath head;
        head.moveTo(13.0, 1.5);
        head.lineTo(19.5, 5.0);
        head.lineTo(13.5, 9.5);
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kGreen);
        painter.drawPath(head);
        return;
    }
    case ToolbarPicture::CopyIP: {
        // Two sheets, one over the other.
        painter.setPen(Outline());
        painter.setBrush(kPaper);
        painter.drawRoundedRect(QRectF(3.5, 3.5, 11.0, 13.0), 1.2, 1.2);
        // Drawn second, so its fill hides the corner of the first sheet that it overlaps.
        painter.setBrush(QColor(0xdd, 0xe8, 0xf8));
        painter.drawRoundedRect(QRectF(9.5, 7.5, 11.0, 13.0), 1.2, 1.2);
        return;
    }
    // DrawPadlock scales its own 12-unit drawing by 24 / 12 = 2 to fill the grid.
    case ToolbarPicture::ShowPassworded:
        // The server list's padlock.
        DrawPadlock(painter, QRectF(0.0, 0.0, kGrid, kGrid));
        return;
    case ToolbarPicture::ShowEmpty:
        // One hollow player: nobody there.
        DrawPerson(painter, 12.0, 6.0, 1.4, false);
        return;
    case ToolbarPicture::ShowBotsOnly:
        // A robot's head: antenna, square face, two eyes.
        painter.setPen(Outline(1.3));
        painter.drawLine(QPointF(12.0, 2.5), QPointF(12.0, 6.5));
        painter.setBrush(kBlue);
        painter.drawEllipse(QPointF(12.0, 2.5), 1.5, 1.5);
        painter.setBrush(QColor(0xb8, 0xc2, 0xcc));
        painter.drawRoundedRect(QRectF(4.5, 6.5, 15.0, 13.0), 2.5, 2.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        painter.drawEllipse(QPointF(9.0, 11.5), 1.8, 1.8);
        painter.drawEllipse(QPointF(15.0, 11.5), 1.8, 1.8);
        painter.drawRect(QRectF(8.5, 15.5, 7.0, 1.6));
        return;
    case ToolbarPicture::ShowFull:
        // A crowd.
        DrawPerson(painter, 6.5, 6.5, 0.95, true);
        DrawPerson(painter, 17.5, 6.5, 0.95, true);
        // Painted last and larger, so this figure stands in front of the two beside it.
        DrawPerson(painter, 12.0, 9.5, 1.15, true);
        return;
    case ToolbarPicture::ShowWithoutPB:
        DrawShield(painter);
        painter.setPen(QPen(kRed, 3.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4.0, 20.0), QPointF(20.0, 4.0));
        return;
    case ToolbarPicture::ShowWithPB:
        DrawShield(painter);
        return;
    case ToolbarPicture::ShowTV: {
        // A screen on its stand.
        painter.setPen(Outline());
        painter.setBrush(QColor(0x2b, 0x3a, 0x4a));
        painter.drawRoundedRect(QRectF(2.5, 4.5, 19.0, 13.0), 1.5, 1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x6f, 0xc3, 0xf0));
        painter.drawRect(QRectF(4.5, 6.5, 15.0, 9.0));
        painter.setPen(Outline());
        painter.drawLine(QPointF(8.0, 21.0), QPointF(16.0, 21.0));
        painter.drawLine(QPointF(12.0, 17.5), QPointF(12.0, 21.0));
        return;
    }
    }
}

// Null tells ToolbarIcon to keep the drawn icon; QuickJoin gets it too, through the default label.
const char* ThemeName(ToolbarPicture picture) {
    switch (picture) {
    case ToolbarPicture::Connect:
        return "media-playback-start";
    case ToolbarPicture::ViewDetails:
        return "document-properties";
    case ToolbarPicture::RefreshSelected:
        return "view-refresh";
    case ToolbarPicture::CopyIP:
        return "edit-copy";
    case ToolbarPicture::ShowPassworded:
        return "changes-prevent";
    default:
        // No standard name says "empty", "full", PunkBuster or TV servers.
        return nullptr;
    }
}

} // namespace

QIcon DrawnToolbarIcon(ToolbarPicture picture) {
    QIcon icon;
    // Each size is drawn afresh from the shapes rather than scaled from another pixmap, which
    // keeps the edges sharp.
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / kGrid, size / kGrid);
        Draw(painter, picture);
        // Painting ends before the pixmap is handed to the icon, so the icon takes a finished
        // picture.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ToolbarIcon(ToolbarPicture picture) {
    const QIcon drawn = DrawnToolbarIcon(picture);
    const char* name = ThemeName(picture);
    // The drawn icon is also the fallback for a theme that lacks the name, so the button still
    // gets a picture.
    return name != nullptr ? QIcon::fromTheme(QString::fromLatin1(name), drawn) : drawn;
}

} // namespace tarnwick::ui
