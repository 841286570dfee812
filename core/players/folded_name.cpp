/*
 * Turns player names and typed search texts into one lower-case form, so that they can be compared
 * directly. Bytes that are not plain ASCII go through DisplayUtf8, are decoded to code points and
 * lower-cased one by one; FoldName then encodes them as UTF-8 again. The typed variants strip
 * colour codes first and then take the same path, which is what makes a typed text and a stored
 * name meet.
 */
#include "core/players/folded_name.h"

#include "core/servers/strip_colours.h"
#include "core/text/utf8_text.h"

#include <cstdint>

namespace tarnwick {

namespace {

// Maps one code point to one code point, so folding keeps the number of characters. Whatever lies
// outside the ranges comes back unchanged.
char32_t LowerCase(char32_t c) {
    // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals and has no small
    // form.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) {
        return c + 1;
    }
    // Here the capitals are the odd ones, 0x139 to 0x13A for example, because 0x138 is a small
    // letter without a capital and shifts the pairs by one.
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
    // 0x3A2 is an unassigned gap in the Greek capitals.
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

// The lead byte tells the length and each further byte carries six bits: 0x416 gives 0xC0 | 0x10 =
// D0, then 0x80 | 0x16 = 96.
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

// The code points of UTF-8 text; a byte that starts no sequence, or one cut short, stands for
// itself.
std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Without the length test, text that ends inside a sequence would be read past its end.
        if (length == 1 || i + length > utf8.size()) {
            out += lead;
            ++i;
            continue;
        }
        // Keeps only the lead byte's share of the value: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        }
        out += c;
        i += length;
    }
    return out;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // pass as ASCII.
        if (static_cast<std::uint8_t>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

std::u32string FoldNameCodePoints(std::string_view bytes) {
    std::u32string folded = CodePoints(IsAscii(bytes) ? std::string(bytes) : DisplayUtf8(bytes));
    for (char32_t& c : folded) {
        c = LowerCase(c);
    }
    return folded;
}

std::string FoldName(std::string_view bytes) {
    if (IsAscii(bytes)) {
        // The usual name: no UTF-8 check or decoding.
        std::string folded(bytes);
        for (char& c : folded) {
            // Must agree with LowerCase for A to Z, since FoldNameCodePoints folds the same names
            // through that.
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return folded;
    }
    std::string out;
    for (const char32_t c : FoldNameCodePoints(bytes)) {
        AppendUtf8(out, c);
    }
    return out;
}

std::string FoldTypedName(std::string_view typed) {
    return FoldName(StripColours(typed, ColourRule::Doom3));
}

std::u32string FoldTypedCodePoints(std::string_view typed) {
    return FoldNameCodePoints(StripColours(typed, ColourRule::Doom3));
}

} // namespace tarnwick
