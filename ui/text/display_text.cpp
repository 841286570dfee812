#include "ui/text/display_text.h"

#include "text/utf8_text.h"

#include <QByteArray>

namespace tarnwick::ui {

QString ToDisplayText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes.data(), size)
                              : QString::fromLatin1(bytes.data(), size);
}

std::string FromDisplayText(const QString& text) {
    return text.toStdString();
}

} // namespace tarnwick::ui
