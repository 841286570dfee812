#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tarnwick::ui {

// Wire bytes become screen text here and nowhere else: valid UTF-8 as UTF-8, anything else as
// Latin-1, the same rule the terminal front end follows. Control characters (DEL and the C1
// controls among them) are dropped, as a terminal would otherwise act on them once the text is
// copied there; the line feed and the tab stay, for the lines of a message.
QString ToDisplayText(std::string_view bytes);

// What the user typed, as the bytes the core keeps (UTF-8).
std::string FromDisplayText(const QString& text);

// The bytes of a text field that started with the original bytes: the original itself while
// the text still shows it unchanged (so a stored name that is not UTF-8 survives a dialog
// untouched), otherwise what the user typed.
std::string EditedBytes(const QString& text, std::string_view original);

} // namespace tarnwick::ui
