#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick::cli {

// Cells wider than this are cut in the readable tables; --json has them whole.
constexpr std::size_t kMaxCellWidth = 40;

// The first count characters of UTF-8 text.
std::string CutText(const std::string& text, std::size_t count = kMaxCellWidth);

// Writes rows of UTF-8 terminal text (the first the titles) in columns two blanks apart, each
// as wide as its widest cell; the last column is not padded.
void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out);

} // namespace tarnwick::cli
