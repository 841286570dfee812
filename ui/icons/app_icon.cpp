#include "ui/icons/app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tarnwick::ui {

QIcon ApplicationIcon() {
    // Rendered here rather than through the SVG icon plugin, so the icon does not depend on a
    // plugin being installed.
    QSvgRenderer renderer(QStringLiteral(":/tarnwick/icons/tarnwick.svg"));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace tarnwick::ui
