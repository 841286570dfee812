#include "core/servers/strip_colours.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Length of the colour escape that starts with the caret at text[i], or 0 when there is none.
std::size_t EscapeLength(std::string_view text, std::size_t i, ColourRule rule) {
    if (i + 1 >= text.size()) {
        return 0;
    }
    const char next = text[i + 1];
    if (next >= '0' && next <= '9') {
        return 2;
    }
    if (rule == ColourRule::Quake3) {
        return 0;
    }
    switch (next) {
    case '+':
    case '-':
    case ':':
    case 'r':
    case 'R':
        return 2;
    case 'c':
    case 'C':
    case 'i':
    case 'I':
        return i + 5 <= text.size() ? 5 : 0;
    case 'n':
    case 'N':
        return i + 3 <= text.size() ? 3 : 0;
    default:
        return 0;
    }
}

} // namespace

std::string StripColours(std::string_view text, ColourRule rule) {
    std::string plain;
    plain.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t caret = std::min(text.find('^', i), text.size());
        plain.append(text.substr(i, caret - i));
        i = caret;
        if (i == text.size()) {
            break;
        }
        if (const std::size_t escape = EscapeLength(text, i, rule); escape > 0) {
            i += escape;
            continue;
        }
        plain.push_back('^');
        // The character after a copied caret is dropped: "^^" reads as one caret.
        i += i + 1 < text.size() ? 2 : 1;
    }
    return plain;
}

} // namespace tarnwick
