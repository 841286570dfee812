#include "ui/text/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tarnwick::ui {

void CopyToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text, QClipboard::Clipboard);
    }
}

} // namespace tarnwick::ui
