#pragma once

#include "lab/prng.h"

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
    // Appends an escape exactly as given; it shows nothing.
    SimText& Escape(std::string_view escape);
    // Appends another text.
    SimText& Add(const SimText& other);
};

// One colour escape of the Doom 3 engines, which show none of its characters: ^0..^9, ^+, ^-,
// ^:, ^r (or ^R), ^c with three colour digits, ^i with three icon characters, ^n with one more.
// kind picks the form (0 to kDoom3EscapeKinds - 1); the rest is drawn.
inline constexpr int kDoom3EscapeKinds = 8;
std::string MakeDoom3Escape(Prng& prng, int kind);
std::string MakeDoom3Escape(Prng& prng);

// A Doom 3 family player name: Quake 3 style colours or the other Doom 3 escapes.
SimText MakeDoom3PlayerName(Prng& prng);

// A clan tag, coloured with any Doom 3 escape or plain.
SimText MakeDoom3Clan(Prng& prng);

// A Doom 3 family server name (si_name), with escapes of every Doom 3 kind across a fleet.
SimText MakeDoom3Hostname(Prng& prng, std::span<const std::string_view> themes);

// A player's handle: coloured or not, sometimes with a clan tag, a caret smiley or a Latin-1 byte.
SimText MakePlayerName(Prng& prng);

// A bot name from the given list, coloured the way bot names usually are.
SimText MakeBotName(Prng& prng, std::span<const std::string_view> names, std::string_view prefix);

// A server name built from a region, a theme and decoration, with colour codes.
SimText MakeHostname(Prng& prng, std::span<const std::string_view> themes);

// A human ping: 5 to 300 ms, mostly between 20 and 120. Never 0 (0 marks a bot).
int MakeHumanPing(Prng& prng);

} // namespace tarnwick::lab
