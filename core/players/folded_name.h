#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A player name as searches compare it: shown as the window shows it (valid UTF-8 as UTF-8,
// other bytes as Latin-1), then lower-cased: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals. Stored names have their colour codes stripped already.
std::string FoldName(std::string_view bytes);

// What a person typed (UTF-8) as searches compare it: colour escapes stripped as the Doom 3
// family strips them (which covers the Quake 3 family's), then folded as FoldName folds.
std::string FoldTypedName(std::string_view typed);

// The same as code points, for matches that count characters.
std::u32string FoldNameCodePoints(std::string_view bytes);
std::u32string FoldTypedCodePoints(std::string_view typed);

} // namespace tarnwick
