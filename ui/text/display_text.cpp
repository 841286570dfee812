#include "ui/text/display_text.h"

#include "core/text/utf8_text.h"

namespace tarnwick::ui {

QString ToDisplayText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes.data(), size)
                              : QString::fromLatin1(bytes.data(), size);
}

std::string FromDisplayText(const QString& text) {
    return text.toStdString();
}

std::string EditedBytes(const QString& text, std::string_view original) {
    return text == ToDisplayText(original) ? std::string(original) : FromDisplayText(text);
}

} // namespace tarnwick::ui
