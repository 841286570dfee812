#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Wire texts are bytes in no declared encoding. Every front end shows them the same way: a
// text that is well-formed UTF-8 as UTF-8, any other as Latin-1 (one character per byte).

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// The display text of wire bytes, in UTF-8: the bytes themselves when they are valid UTF-8,
// otherwise each byte as the Latin-1 character of that code.
std::string DisplayUtf8(std::string_view bytes);

} // namespace tarnwick
