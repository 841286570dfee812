#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Lower-cases ASCII letters byte by byte, whatever the locale.
std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Byte-wise order of two texts with ASCII letters folded: negative, 0 or positive.
int CompareIgnoreCase(std::string_view a, std::string_view b);
// The parts of a text between separators, empty ones included ("a//b" gives "a", "", "b").
std::vector<std::string> SplitText(std::string_view text, char separator);
// The text without the given characters at either end.
std::string_view TrimText(std::string_view text, std::string_view characters);
// Leading integer of a text the way atoi reads it, saturated to the int range.
int ParseLeadingInt(std::string_view text);

} // namespace tarnwick
