/*
 * Puts plain text on the system clipboard and recognises the keys that ask for it, so that widgets
 * can handle copying in their own key events.
 */
#include "ui/text/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace tarnwick::ui {

void CopyToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text, QClipboard::Clipboard);
    }
}

bool IsCopyKey(const QKeyEvent& event) {
    return event.matches(QKeySequence::Copy) ||
           event.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Insert);
}

} // namespace tarnwick::ui
