#pragma once

#include <string>
#include <string_view>

namespace tarnwick::cli {

// Wire texts are bytes: valid UTF-8 stays as it is, anything else reads as Latin-1.
std::string ToUtf8(std::string_view bytes);

// For a terminal: also replaces control characters, so that a server's name cannot move the
// cursor or send escape sequences.
std::string ToTerminalText(std::string_view bytes);

// The same for a message of several lines: line feeds and tabs, which lay out the program's
// own messages, stay; every other control character is replaced.
std::string ToTerminalMessage(std::string_view bytes);

} // namespace tarnwick::cli
