/*
 * Lays out UTF-8 text in columns, counting code points instead of bytes so that accented letters
 * do not shift the columns.
 */
#include "app/cli/text_table.h"

#include <algorithm>
#include <ostream>

namespace tarnwick::cli {

namespace {

// Characters of UTF-8 text as a terminal counts them (one per code point).
std::size_t Width(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx; counting the others counts each character once.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string CutText(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Cuts before the character that is one too many: with count 2, "aéb" is cut at byte 3,
        // where b starts, so é stays whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) {
            return text.substr(0, i);
        }
    }
    return text;
}

void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the longest sets the number of columns.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                line += std::string(widths[c] - Width(row[c]) + 2, ' ');
            }
        }
        out << line << '\n';
    }
}

} // namespace tarnwick::cli
