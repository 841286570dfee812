#pragma once

#include <QString>

class QKeyEvent;

namespace tarnwick::ui {

// Replaces the clipboard's content with the text, as plain text. A clipboard that cannot take it
// stays as it was, without a message.
void CopyToClipboard(const QString& text);

// Whether the key asks to copy: the platform's Copy (Ctrl+C) or Ctrl+Insert.
bool IsCopyKey(const QKeyEvent& event);

} // namespace tarnwick::ui
