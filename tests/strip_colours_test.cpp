/*
 * Checks the two readers of colour escapes against tables of text, rule and expected result.
 * StripColours gives the bare text; SplitColours gives runs of text with their colour. The split
 * test also joins its runs and compares them with the stripped text, so the two functions must
 * agree on what counts as an escape.
 */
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

// Under Doom3, ^c and ^i take three more characters and ^n takes one: "^nAB" leaves "B". When too
// few follow, just the letter goes, so "^c25" gives "^25". Output is not read again: "^^1" becomes
// "^1", which stays as text. Bytes above 0x7F pass unchanged.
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

using Kind = TextColour::Kind;

// The colour a caret and digit select; the RGB part stays zero, as the comparison covers the whole
// TextColour.
TextColour Digit(int digit) {
    return {Kind::Digit, digit, {}};
}

// A default TextColour stands for text before any escape and after ^r. The digits of ^c are kept
// as they are, so "^c900" is {9, 0, 0}. In "^5x^c25" the "^2" left once the c is gone must not
// start a new colour.
TEST(SplitColours, RunsOfOneColourEachJoiningToTheStrippedText) {
    const struct {
        const char* text;
        ColourRule rule;
        std::vector<ColouredText> runs;
    } cases[] = {
        {"", Q3, {}},
        {"plain", Q3, {{{}, "plain"}}},
        {"^1Red^7Name", Q3, {{Digit(1), "Red"}, {Digit(7), "Name"}}},
        // Escapes with nothing between them: the last one counts; no empty runs.
        {"^1^2^3x", Q3, {{Digit(3), "x"}}},
        {"a^^1b", Q3, {{{}, "a^1b"}}},
        {"^1a^xb", Q3, {{Digit(1), "a^b"}}},
        {"^1end^", Q3, {{Digit(1), "end^"}}},
        {"^c900Red^rPlain", D3, {{{Kind::Rgb, 0, {9, 0, 0}}, "Red"}, {{}, "Plain"}}},
        // ^c with other than digits, icons and marks leave the colour as it was.
        {"^2a^cx9zb^iabcc^+d", D3, {{Digit(2), "abcd"}}},
        {"^5x^c25", D3, {{Digit(5), "x^25"}}},
    };
    for (const auto& c : cases) {
        const std::vector<ColouredText> runs = SplitColours(c.text, c.rule);
        // Stops the test on a mismatch, since the loop below indexes both lists with i.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        std::string joined;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].colour, c.runs[i].colour) << c.text << " run " << i;
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text << " run " << i;
            joined += runs[i].text;
        }
        EXPECT_EQ(joined, StripColours(c.text, c.rule));
    }
}

} // namespace
} // namespace tarnwick
