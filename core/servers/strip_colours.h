#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

enum class ColourRule {
    Quake3, // ^0 to ^9
    Doom3,  // ^0-^9, ^+ ^- ^: ^r, ^cRGB / ^iXXX, ^nX
};

// Removes the colour escapes of a name or value; "^^" becomes a single caret.
std::string StripColours(std::string_view text, ColourRule rule);

// The colour a run of text is drawn in, as its escape chose it.
struct TextColour {
    enum class Kind {
        Default, // no escape yet, or a reset (^r)
        Digit,   // ^0 to ^9: the family's palette picks the colour
        Rgb,     // ^c and three digits, each 0 to 9 on a scale to 9
    };
    Kind kind = Kind::Default;
    int digit = 0;
    std::array<int, 3> rgb{};

    bool operator==(const TextColour&) const = default;
};

struct ColouredText {
    TextColour colour;
    std::string text;
};

// The text as StripColours shows it, cut into runs of one colour each (no run is empty), so
// that a window can draw the colours the escapes ask for. The runs' texts joined give exactly
// StripColours(text, rule).
std::vector<ColouredText> SplitColours(std::string_view text, ColourRule rule);

} // namespace tarnwick
