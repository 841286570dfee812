/*
 * Makes text fit for a terminal by replacing control characters, such as the escape that starts a
 * terminal sequence, with "?". The public functions pass through ReplaceControls, which first runs
 * the bytes through DisplayUtf8 and then scans the result.
 */
#include "core/text/terminal_text.h"

#include "core/text/utf8_text.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Every control character becomes "?", a C1 control (two bytes in UTF-8) too; with keepLayout
// line feeds and tabs stay.
std::string ReplaceControls(std::string_view bytes, bool keepLayout) {
    const std::string utf8 = DisplayUtf8(bytes);
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto code = static_cast<unsigned char>(utf8[i]);
        // C2 85 is a control, but C2 A0 is a no-break space and stays.
        const bool c1Control =
            code == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (c1Control) {
            ++i; // U+0080 to U+009F: two bytes, one replacement
        }
        const bool layout = keepLayout && (code == '\n' || code == '\t');
        const bool control = (code < 0x20 && !layout) || code == 0x7F || c1Control;
        text.push_back(control ? '?' : utf8[i]);
    }
    return text;
}

} // namespace

std::string ToTerminalText(std::string_view bytes) {
    return ReplaceControls(bytes, false);
}

std::string ToTerminalMessage(std::string_view bytes) {
    return ReplaceControls(bytes, true);
}

std::string PrefixedTerminalLines(std::string_view prefix, std::string_view text) {
    std::string lines;
    std::size_t start = 0;
    // Using <= gives an empty text one prefixed line, and a trailing line feed one more. With the
    // prefix "> ", "a\nb" becomes "> a" and "> b", both ended by a line feed.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines += prefix;
        // Cleaned after splitting, since ToTerminalText would turn the line feeds into "?"; tabs
        // within a line are replaced.
        lines += ToTerminalText(text.substr(start, end - start));
        lines += '\n';
        start = end + 1;
    }
    return lines;
}

} // namespace tarnwick
