/*
 * Creates a field's caption in the field's parent, so parent the field first.
 */
#include "ui/widgets/buddy_label.h"

#include <QLabel>

namespace tarnwick::ui {

QLabel* MakeBuddyLabel(const QString& text, QWidget* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

} // namespace tarnwick::ui
