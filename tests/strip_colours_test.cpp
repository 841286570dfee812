#include "core/servers/strip_colours.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct StripCase {
    const char* text;
    ColourRule rule;
    const char* expected;
};

class StripColoursTest : public testing::TestWithParam<StripCase> {};

TEST_P(StripColoursTest, Strips) {
    EXPECT_EQ(StripColours(GetParam().text, GetParam().rule), GetParam().expected);
}

constexpr auto Q3 = ColourRule::Quake3;
constexpr auto D3 = ColourRule::Doom3;

INSTANTIATE_TEST_SUITE_P(
    Rules, StripColoursTest,
    testing::Values(StripCase{"^1Red^7Name", Q3, "RedName"}, StripCase{"^^1", Q3, "^1"},
                    StripCase{"ends^", Q3, "ends^"}, StripCase{"^", Q3, "^"}, StripCase{"", Q3, ""},
                    // A caret before a letter is not an escape: the caret stays, the letter goes.
                    StripCase{"a^xb", Q3, "a^b"}, StripCase{"^c255Text", Q3, "^255Text"},
                    StripCase{"^c255Text", D3, "Text"}, StripCase{"^c25", D3, "^25"},
                    StripCase{"^iabcX", D3, "X"}, StripCase{"^I12", D3, "^12"},
                    StripCase{"^nAB", D3, "B"}, StripCase{"^n", D3, "^"}, StripCase{"^N", D3, "^"},
                    StripCase{"^+a^-b^:c^rd^Re^5f", D3, "abcdef"}, StripCase{"^^r", D3, "^r"},
                    StripCase{"^nx", D3, ""}, StripCase{"\xE9t\xE9^3!", Q3, "\xE9t\xE9!"}));

} // namespace
} // namespace tarnwick
