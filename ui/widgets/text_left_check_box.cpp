/*
 * Mirrors an ordinary check box by its layout direction, which puts the text first.
 */
#include "ui/widgets/text_left_check_box.h"

#include <QCheckBox>

namespace tarnwick::ui {

QCheckBox* MakeTextLeftCheckBox(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

} // namespace tarnwick::ui
