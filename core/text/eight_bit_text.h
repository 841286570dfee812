#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The 8-bit text of a value the XML parser delivered as UTF-8: the low 8 bits of each
// character, so the characters 0 to 255 (and every "&#N;" the writer made) come back as the
// same bytes. The text ends at the first character whose low 8 bits are 0. A byte that does not
// start a well-formed UTF-8 sequence stands for itself.
std::string EightBitFromUtf8(std::string_view utf8);
// Each byte as the character with that code point, in UTF-8 (the reverse of the above).
std::string Utf8FromEightBit(std::string_view text);

} // namespace tarnwick
