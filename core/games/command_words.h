#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Splits a command-line text into words the way a POSIX shell splits them, without expanding
// anything: blanks separate words; single quotes keep everything up to the next single quote;
// double quotes keep everything up to the next unescaped double quote, where a backslash
// escapes only $ ` " \ and a line end; outside quotes a backslash keeps the next character
// (a backslash before a line end removes both). A quoted empty text is an empty word. Nothing
// when a quote is not closed or the text ends in a lone backslash.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view text);

} // namespace tarnwick
