#pragma once

#include "prng.h"

#include <span>
#include <string>
#include <string_view>

namespace tarnwick::lab {

// A text as sent on the wire, with colour codes, next to what a reader shows for it. Both are
// built together, so the plain text is known by construction and never by stripping codes.
struct SimText {
    std::string wire;
    std::string plain;

    // Appends plain text; carets in it go on the wire doubled.
    SimText& Add(std::string_view text);
    // Appends a colour code ^0..^9 (shows nothing), then the text.
    SimText& Add(int colour, std::string_view text);
};

// A player's handle: coloured or not, sometimes with a clan tag, a caret smiley or a Latin-1 byte.
SimText MakePlayerName(Prng& prng);

// A bot name from the given list, coloured the way bot names usually are.
SimText MakeBotName(Prng& prng, std::span<const std::string_view> names, std::string_view prefix);

// A server name built from a region, a theme and decoration, with colour codes.
SimText MakeHostname(Prng& prng, std::span<const std::string_view> themes);

// A human ping: 5 to 300 ms, mostly between 20 and 120. Never 0 (0 marks a bot).
int MakeHumanPing(Prng& prng);

} // namespace tarnwick::lab
