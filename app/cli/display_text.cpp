#include "display_text.h"

#include "text/utf8_text.h"

namespace tarnwick::cli {

std::string ToUtf8(std::string_view bytes) {
    return DisplayUtf8(bytes);
}

std::string ToTerminalText(std::string_view bytes) {
    const std::string utf8 = ToUtf8(bytes);
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto code = static_cast<unsigned char>(utf8[i]);
        const bool c1Control =
            code == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (c1Control) {
            ++i; // U+0080 to U+009F: two bytes, one replacement
        }
        text.push_back(code < 0x20 || code == 0x7F || c1Control ? '?' : utf8[i]);
    }
    return text;
}

} // namespace tarnwick::cli
