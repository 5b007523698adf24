/*
 * Checks that counting, cutting and erasing in UTF-8 text agree on what one character is, in
 * malformed text too. A table of texts, each with its expected pieces, drives one parameterised
 * test that compares the count, grows a prefix from the front and then strips the text from the
 * back. Separate tests cover longer texts and the round trip from code point to bytes and back.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/Utf8.h"

namespace {

namespace utf8 = engine::utf8;

// Each text with the characters it is cut into, first to last.
struct CutCase {
    const char* name;
    std::string text;
    std::vector<std::string> characters;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

class Utf8Cut : public ::testing::TestWithParam<CutCase> {};

TEST_P(Utf8Cut, CountsCutsAndErasesByTheSameCharacters) {
    const CutCase& c = GetParam();
    ASSERT_EQ(utf8::characterCount(c.text), c.characters.size());
    std::string prefix;
    // The prefix grows only after the comparison, so n = 0 expects an empty cut and the last round
    // expects the whole text. For "ANN" the cuts are "", "A", "AN" and "ANN".
    for (std::size_t n = 0; n <= c.characters.size(); ++n) {
        EXPECT_EQ(utf8::firstCharacters(c.text, n), prefix) << "the first " << n;
        if (n < c.characters.size()) prefix += c.characters[n];
    }
    EXPECT_EQ(utf8::firstCharacters(c.text, c.characters.size() + 5), c.text);

    // Erasing from the end takes the same characters back off, one at a time.
    std::string rest = c.text;
    // The test comes before the decrement, so the unsigned n runs from size - 1 down to 0 and an
    // empty text skips the loop.
    for (std::size_t n = c.characters.size(); n-- > 0;) {
        std::string shorter(utf8::withoutLastCharacter(rest));
        EXPECT_EQ(rest.substr(shorter.size()), c.characters[n]) << "erasing character " << n;
        rest = shorter;
    }
    EXPECT_EQ(rest, "");
    EXPECT_EQ(utf8::withoutLastCharacter(""), "");
}

// In the malformed cases each byte that belongs to no valid sequence is a character of its own:
// "\xe2\x82" gives two, not one. The names become parts of test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Cut,
    ::testing::Values(CutCase{"empty", "", {}}, CutCase{"ascii", "ANN", {"A", "N", "N"}},
                      CutCase{"twoByte", "Zo\xc3\xab", {"Z", "o", "\xc3\xab"}},
                      CutCase{"threeByte", "\xe6\x9d\xb1\xe4\xba\xac", {"\xe6\x9d\xb1", "\xe4\xba\xac"}},
                      CutCase{"fourByte", "a\xf0\x9f\x8f\x93", {"a", "\xf0\x9f\x8f\x93"}},
                      CutCase{"combiningMarkIsACharacterOfItsOwn", "e\xcc\x81", {"e", "\xcc\x81"}},
                      CutCase{"strayContinuationBytes", "a\x80\xbf", {"a", "\x80", "\xbf"}},
                      CutCase{"strayContinuationsAfterAValidCharacter",
                              "\xc3\xa9\x80\x80\x80\x80",
                              {"\xc3\xa9", "\x80", "\x80", "\x80", "\x80"}},
                      CutCase{"invalidBytes", "a\xff\xfe", {"a", "\xff", "\xfe"}},
                      CutCase{"invalidAndCutShort", "a\xff\xc3", {"a", "\xff", "\xc3"}},
                      CutCase{"cutShortAtTheEnd", "ab\xe2\x82", {"a", "b", "\xe2", "\x82"}},
                      CutCase{"brokenByAnAsciiByte",
                              "\xe2\x82"
                              "A",
                              {"\xe2", "\x82", "A"}},
                      CutCase{"overlongForm", "\xc0\xa1z", {"\xc0", "\xa1", "z"}},
                      CutCase{"encodedSurrogate", "\xed\xa0\x80q", {"\xed", "\xa0", "\x80", "q"}},
                      CutCase{"pastU10FFFF", "\xf4\x90\x80\x80", {"\xf4", "\x90", "\x80", "\x80"}},
                      CutCase{"leadAfterItsCutSequence", "\xc3\xc3\xa9", {"\xc3", "\xc3\xa9"}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(Utf8Count, CountsLongTextsInCharacters) {
    EXPECT_EQ(utf8::characterCount(std::string(25, 'a')), 25u);
    EXPECT_EQ(utf8::characterCount(repeated("\xc3\xa9", 25)), 25u);
}

TEST(Utf8Decode, EncodeGivesBackEveryValidCharacter) {
    // These values sit on both sides of the steps in encoded length, such as 0x7F and 0x80 for one
    // and two bytes, and on the edges of the surrogate gap, 0xD7FF and 0xE000.
    for (char32_t cp :
         {U'\0', U'A', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xD7FF},
          char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string text;
        utf8::encode(cp, text);
        utf8::Character c = utf8::decode(text, 0);
        EXPECT_TRUE(c.valid) << std::hex << static_cast<std::uint32_t>(cp);
        EXPECT_EQ(c.codePoint, cp);
        EXPECT_EQ(c.length, text.size());
    }
}

}  // namespace
