/*
 * Moves a dialog so that its centre meets that of a window or screen.
 */
#include "ui/widgets/centred_dialog.h"

#include <QScreen>
#include <QWidget>

namespace tarnwick::ui {

void CentreOverWindow(QWidget& dialog, const QWidget& window) {
    const QScreen* screen = window.screen();
    const QRect over = window.isMaximized() && screen != nullptr ? screen->availableGeometry()
                                                                 : window.frameGeometry();
    // An unshown dialog may still be smaller than its content needs, so the larger size is
    // centred.
    QRect placed(QPoint(), dialog.size().expandedTo(dialog.sizeHint()));
    placed.moveCenter(over.center());
    dialog.move(placed.topLeft());
}

} // namespace tarnwick::ui
