#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

enum class ColourRule {
    Quake3, // ^0 to ^9
    Doom3,  // ^0-^9, ^+ ^- ^: ^r, ^cRGB / ^iXXX, ^nX
};

// Removes the colour escapes of a name or value; "^^" becomes a single caret.
std::string StripColours(std::string_view text, ColourRule rule);

} // namespace tarnwick
