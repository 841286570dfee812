/*
 * Converts font-relative dialog sizes to pixels and resizes dialogs by them.
 */
#include "ui/widgets/dialog_units.h"

#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

namespace tarnwick::ui {

QSize DialogUnits(const QWidget* widget, int width, int height) {
    const QFontMetrics metrics = widget->fontMetrics();
    static const QString kAlphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Rounds the mean of 52 letters: 364 pixels give 14, then 15 / 2 = 7. A width of 200 units is
    // then 200 * 7 / 4 = 350 pixels.
    const int averageWidth = (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
    return {width * averageWidth / 4, height * metrics.height() / 8};
}

void ResizeToDialogUnits(QWidget* dialog, int width, int height) {
    QSize size = DialogUnits(dialog, width, height);
    if (dialog->layout() != nullptr) {
        size = size.expandedTo(dialog->layout()->totalSizeHint());
    }
    dialog->resize(size);
}

} // namespace tarnwick::ui
