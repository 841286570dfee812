#include "core/players/folded_name.h"

#include "core/servers/strip_colours.h"
#include "core/text/utf8_text.h"

#include <cstdint>

namespace tarnwick {

namespace {

char32_t LowerCase(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) {
        return c + 1;
    }
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) {
        return c + 1;
    }
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) {
        return c + 1;
    }
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) {
        return c + 1;
    }
    if (c == 0x178) {
        return 0xFF; // Ÿ
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
        return c + 0x20;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Lower-cases well-formed UTF-8.
std::string FoldUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead);
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length > utf8.size()) {
            out.append(utf8.substr(i));
            break;
        }
        char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        }
        AppendUtf8(out, LowerCase(c));
        i += length;
    }
    return out;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<std::uint8_t>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string FoldName(std::string_view bytes) {
    if (IsAscii(bytes)) {
        return FoldUtf8(bytes); // the usual name, without the UTF-8 check's cost
    }
    return FoldUtf8(DisplayUtf8(bytes));
}

std::string FoldTypedName(std::string_view typed) {
    return FoldName(StripColours(typed, ColourRule::Doom3));
}

} // namespace tarnwick
