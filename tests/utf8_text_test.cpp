#include "core/text/utf8_text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct Utf8Case {
    std::string bytes;
    bool valid;
};

TEST(Utf8Text, WellFormedUtf8AndEverythingElse) {
    const Utf8Case cases[] = {
        {"", true},
        {"plain ASCII ^1name", true},
        {"caf\xC3\xA9", true},          // U+00E9
        {"\xE2\x82\xAC", true},         // U+20AC, three bytes
        {"\xF0\x9F\x8E\xAE", true},     // U+1F3AE, four bytes
        {"\xF4\x8F\xBF\xBF", true},     // U+10FFFF, the last code point
        {std::string("a\0b", 3), true}, // a zero byte is ASCII
        {"caf\xE9", false},             // Latin-1
        {"\xC3", false},                // cut short at the end
        {"\xE2\x82", false},            // cut short at the end
        {"\xC0\xAF", false},            // overlong "/"
        {"\xE0\x80\xAF", false},        // overlong, three bytes
        {"\xF0\x80\x80\xAF", false},    // overlong, four bytes
        {"\xED\xA0\x80", false},        // a surrogate
        {"\xF4\x90\x80\x80", false},    // above U+10FFFF
        {"\xF5\x80\x80\x80", false},    // no such lead byte
        {"\x80", false},                // a lone continuation byte
        {"\xC3\x28", false},            // lead byte without its continuation
        {"\xFF\xFE", false},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        const std::string shown = DisplayUtf8(c.bytes);
        EXPECT_TRUE(IsValidUtf8(shown));
        if (c.valid) {
            EXPECT_EQ(shown, c.bytes);
        }
    }
}

TEST(Utf8Text, OtherBytesReadAsLatin1) {
    EXPECT_EQ(DisplayUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(DisplayUtf8("\xC3"), "\xC3\x83");
    // One bad byte makes the whole text Latin-1, so a valid sequence beside it is two letters.
    EXPECT_EQ(DisplayUtf8("\xC3\xA9\xFF"), "\xC3\x83\xC2\xA9\xC3\xBF");
}

} // namespace
} // namespace tarnwick
