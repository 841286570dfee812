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

// Walks the text once: plain parts go to onText, every escape (caret included) to onEscape.
template <typename OnText, typename OnEscape>
void ScanColours(std::string_view text, ColourRule rule, OnText onText, OnEscape onEscape) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t caret = std::min(text.find('^', i), text.size());
        if (caret > i) {
            onText(text.substr(i, caret - i));
        }
        i = caret;
        if (i == text.size()) {
            break;
        }
        if (const std::size_t escape = EscapeLength(text, i, rule); escape > 0) {
            onEscape(text.substr(i, escape));
            i += escape;
            continue;
        }
        onText("^");
        // The character after a copied caret is dropped: "^^" reads as one caret.
        i += i + 1 < text.size() ? 2 : 1;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The colour after an escape, given the colour before it.
TextColour ColourAfter(std::string_view escape, TextColour current) {
    const char code = escape[1];
    if (IsDigit(code)) {
        return {TextColour::Kind::Digit, code - '0', {}};
    }
    if (code == 'r' || code == 'R') {
        return {};
    }
    if ((code == 'c' || code == 'C') &&
        std::all_of(escape.begin() + 2, escape.end(), [](char c) { return IsDigit(c); })) {
        return {TextColour::Kind::Rgb, 0, {escape[2] - '0', escape[3] - '0', escape[4] - '0'}};
    }
    // Icons (^i), the two-character marks (^+ ^- ^:) and ^n leave the colour as it was.
    return current;
}

} // namespace

std::string StripColours(std::string_view text, ColourRule rule) {
    std::string plain;
    plain.reserve(text.size());
    ScanColours(
        text, rule, [&](std::string_view part) { plain.append(part); }, [](std::string_view) {});
    return plain;
}

std::vector<ColouredText> SplitColours(std::string_view text, ColourRule rule) {
    std::vector<ColouredText> runs;
    TextColour colour;
    ScanColours(
        text, rule,
        [&](std::string_view part) {
            if (runs.empty() || runs.back().colour != colour) {
                runs.push_back({colour, {}});
            }
            runs.back().text.append(part);
        },
        [&](std::string_view escape) { colour = ColourAfter(escape, colour); });
    return runs;
}

} // namespace tarnwick
