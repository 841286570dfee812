/*
 * Converts between UTF-8 and text of one byte per character. EightBitFromUtf8 steps through the
 * input by sequence length and keeps 8 bits of each character, while Utf8FromEightBit widens bytes
 * from 0x80 up to two. A zero byte ends the first conversion but is carried through by the second.
 */
#include "core/text/eight_bit_text.h"

#include <cstdint>

namespace tarnwick {

namespace {

bool IsContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the sequence a lead byte announces, 0 for a byte that cannot lead one.
std::size_t SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

} // namespace

std::string EightBitFromUtf8(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        std::size_t length = SequenceLength(lead);
        // A sequence cut off by the end of the text counts as malformed, which also keeps the loop
        // below from reading past the end.
        if (length > utf8.size() - at) {
            length = 0;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (!IsContinuation(static_cast<std::uint8_t>(utf8[at + i]))) {
                length = 0;
                break;
            }
        }
        std::uint8_t low = lead;
        if (length > 1) {
            // Only the low 8 bits count: the last continuation byte holds 6 of them, the one
            // before it the top 2.
            const auto last = static_cast<std::uint8_t>(utf8[at + length - 1]);
            const auto before = static_cast<std::uint8_t>(utf8[at + length - 2]);
            // In a two-byte sequence the byte before the last is the lead itself. C3 A9 gives top
            // 3 and low bits 0x29, so 0xE9; E2 82 AC gives top 2 and 0x2C, so 0xAC.
            const std::uint8_t top = length == 2 ? (lead & 0x03) : (before & 0x03);
            low = static_cast<std::uint8_t>((top << 6) | (last & 0x3F));
        } else {
            // Malformed input moves on by one byte, so the bytes after it are examined afresh.
            length = 1;
        }
        if (low == 0) {
            break;
        }
        text.push_back(static_cast<char>(low));
        at += length;
    }
    return text;
}

std::string Utf8FromEightBit(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            // The top 2 bits go into the lead and the other 6 into the continuation byte: 0xE9
            // becomes C3 A9.
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

} // namespace tarnwick
