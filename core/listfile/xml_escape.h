#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Text for an attribute value of the list file: the five XML specials become entities, bytes
// from 128 up become decimal character references ("&#233;"), and bytes below 32 are dropped,
// so the result is plain printable ASCII whatever the input.
std::string XmlEscape(std::string_view text);
// The same, appended to out.
void AppendXmlEscaped(std::string& out, std::string_view text);

} // namespace tarnwick
