#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tarnwick::ui {

// Wire bytes become screen text here and nowhere else: valid UTF-8 as UTF-8, anything else as
// Latin-1, the same rule the terminal front end follows.
QString ToDisplayText(std::string_view bytes);

// What the user typed, as the bytes the core keeps (UTF-8).
std::string FromDisplayText(const QString& text);

} // namespace tarnwick::ui
