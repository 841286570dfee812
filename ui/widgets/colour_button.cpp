/*
 * Shows a colour as a button icon and lets a non-blocking dialog change it. Both the dialog and
 * outside callers go through SetColour, which redraws the swatch and emits the signal only for a
 * different colour.
 */
#include "ui/widgets/colour_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace tarnwick::ui {

ColourButton::ColourButton(const QColor& colour, QWidget* parent)
    : QPushButton(parent), colour_(colour) {
    setAutoDefault(false);
    const int height = fontMetrics().height();
    setIconSize(QSize(height * 2, height));
    UpdateSwatch();
    connect(this, &QPushButton::clicked, this, &ColourButton::ChooseColour);
}

void ColourButton::SetColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    UpdateSwatch();
    emit ColourChanged(colour_);
}

void ColourButton::ChooseColour() {
    // At most one chooser is open; a second click raises it.
    if (chooser_ != nullptr) {
        chooser_->raise();
        return;
    }
    chooser_ = new QColorDialog(colour_, this);
    chooser_->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser_, &QColorDialog::colorSelected, this, &ColourButton::SetColour);
    // The dialog deletes itself on closing, so the pointer is cleared before another click could
    // use it.
    connect(chooser_, &QDialog::finished, this, [this] { chooser_ = nullptr; });
    chooser_->open();
}

void ColourButton::UpdateSwatch() {
    const QSize size = iconSize();
    QPixmap swatch(size * devicePixelRatioF());
    swatch.setDevicePixelRatio(devicePixelRatioF());
    swatch.fill(colour_);
    QPainter painter(&swatch);
    painter.setPen(palette().color(QPalette::WindowText));
    // The outline reaches one pixel further right and down, hence the -1.
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
    setAccessibleDescription(colour_.name());
    setToolTip(colour_.name());
}

} // namespace tarnwick::ui
