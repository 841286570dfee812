/*
 * Converts between wire bytes and screen text, reading the whole input either as UTF-8 or as
 * Latin-1, never a mixture.
 */
#include "ui/text/display_text.h"

#include "core/text/utf8_text.h"

#include <algorithm>

namespace tarnwick::ui {

namespace {

// C0 controls but the line feed and the tab, DEL and the C1 controls.
bool IsDroppedControl(QChar c) {
    const char16_t code = c.unicode();
    return (code < 0x20 && code != u'\n' && code != u'\t') || (code >= 0x7F && code <= 0x9F);
}

} // namespace

QString ToDisplayText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    QString text = IsValidUtf8(bytes) ? QString::fromUtf8(bytes.data(), size)
                                      : QString::fromLatin1(bytes.data(), size);
    if (std::any_of(text.cbegin(), text.cend(), IsDroppedControl)) {
        text.removeIf(IsDroppedControl);
    }
    return text;
}

std::string FromDisplayText(const QString& text) {
    return text.toStdString();
}

std::string EditedBytes(const QString& text, std::string_view original) {
    // A lone byte E9 is not valid UTF-8 and shows as "é". Left alone it goes back as E9; once the
    // field is edited, the "é" is stored as the two bytes C3 A9.
    return text == ToDisplayText(original) ? std::string(original) : FromDisplayText(text);
}

} // namespace tarnwick::ui
