#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Reads a player line the way the games' scanf patterns do ("%d %d \"%[^\"]"), without
// scanf's undefined behaviour on overflow and without reading past the line.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : line_(line) {}

    // %d: blanks, an optional sign, at least one digit; saturates at the int range.
    bool Int(int& value);
    // A blank in a pattern: any number of blanks, also none.
    void Blanks();
    // A literal character of the pattern.
    bool Literal(char c);
    // %[^"]: at least one character up to the next double quote or the end. Keeps the first
    // maxLength characters of a longer run but moves past all of it.
    bool UntilQuote(std::string& text, std::size_t maxLength);

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

} // namespace tarnwick
