/*
 * Makes text fit for a quoted XML attribute by deciding byte by byte whether to replace, copy or
 * drop; XmlEscape wraps the appending form.
 */
#include "core/listfile/xml_escape.h"

namespace tarnwick {

void AppendXmlEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Where char is signed, byte 0xE9 would compare as negative and be dropped; unsigned it is
        // 233 and becomes "&#233;".
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (byte >= 128) {
                out += "&#";
                out += std::to_string(byte);
                out += ';';
            } else if (byte >= 32) {
                out += c;
            }
            // Control bytes (tab, line ends, colour escapes) cannot survive an attribute value
            // unchanged, so they are left out.
            break;
        }
    }
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    // An eighth spare for entities, 90 bytes for 80; longer results simply grow.
    out.reserve(text.size() + text.size() / 8);
    AppendXmlEscaped(out, text);
    return out;
}

} // namespace tarnwick
