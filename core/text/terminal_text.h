#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Wire bytes as UTF-8 for a terminal (DisplayUtf8) with every control character replaced by
// "?", C1 controls included, so that a server's name cannot move the cursor or send escape
// sequences.
std::string ToTerminalText(std::string_view bytes);

// The same for a message of several lines: line feeds and tabs, which lay out the program's
// own messages, stay; every other control character is replaced.
std::string ToTerminalMessage(std::string_view bytes);

// A message for a terminal as lines that each begin with prefix ("tarnwick-cli: "), every line
// made safe with ToTerminalText and ended with a line feed.
std::string PrefixedTerminalLines(std::string_view prefix, std::string_view text);

} // namespace tarnwick
