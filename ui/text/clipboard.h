#pragma once

#include <QString>

namespace tarnwick::ui {

// Replaces the clipboard's content with the text, as plain text. A clipboard that cannot take it
// stays as it was, without a message.
void CopyToClipboard(const QString& text);

} // namespace tarnwick::ui
