/*
 * Scans the text once from left to right, collecting characters in one pending word and finishing
 * it at an unquoted blank or at the end of the text. Quoted and escaped pieces are appended to the
 * same pending word, so a'b c'd gives the single word "ab cd". Any unfinished quote or escape
 * discards the words already found and returns nothing.
 */
#include "core/games/command_words.h"

namespace tarnwick {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // a word has started, even if it is still empty ('')
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsBlank(c)) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= text.size()) {
                return std::nullopt;
            }
            // An escaped line end disappears without starting a word, so on its own it does not
            // produce an empty one.
            if (text[i + 1] != '\n') {
                word += text[i + 1];
                inWord = true;
            }
            i += 2;
        } else if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            // For 'ab' starting at index 0, end is 3 and the length is 3 - 0 - 1 = 2, which leaves
            // out both quotes.
            word.append(text.substr(i + 1, end - i - 1));
            inWord = true;
            i = end + 1;
        } else if (c == '"') {
            // Set before any character is read, so that "" still yields an empty word.
            inWord = true;
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    return std::nullopt;
                }
                const char q = text[i];
                if (q == '"') {
                    ++i;
                    break;
                }
                if (q == '\\' && i + 1 < text.size()) {
                    const char next = text[i + 1];
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                    if (next == '\n') {
                        i += 2;
                        continue;
                    }
                }
                // A backslash before any other character is kept as text; the next pass then
                // handles that character normally.
                word += q;
                ++i;
            }
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace tarnwick
