#include <gtest/gtest.h>

#include <string>

#include "setup/NameText.h"
#include "tests/support/CaseNames.h"

namespace {

struct UpperCaseCase {
    const char* typed;
    const char* upper;
};

class UpperCase : public ::testing::TestWithParam<UpperCaseCase> {};

TEST_P(UpperCase, KeepsTheNameAndItsLength) {
    const auto& c = GetParam();
    EXPECT_EQ(setup::upperCase(c.typed), c.upper);
    EXPECT_EQ(setup::characterCount(setup::upperCase(c.typed)), setup::characterCount(c.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Names, UpperCase,
    ::testing::Values(UpperCaseCase{"ann lee", "ANN LEE"}, UpperCaseCase{"", ""}, UpperCaseCase{"   ", "   "},
                      UpperCaseCase{"o'neil-smith 2", "O'NEIL-SMITH 2"},
                      UpperCaseCase{"josé ñúñez", "JOSÉ ÑÚÑEZ"},      // Latin-1
                      UpperCaseCase{"ÿvonne", "ŸVONNE"},              // ÿ's capital lives in Extended-A
                      UpperCaseCase{"łukasz żółć", "ŁUKASZ ŻÓŁĆ"},    // Extended-A, both parities
                      UpperCaseCase{"ľubomír čech", "ĽUBOMÍR ČECH"},
                      UpperCaseCase{"yıldız", "YILDIZ"},              // dotless i
                      UpperCaseCase{"ștefan țurcan", "ȘTEFAN ȚURCAN"},  // Extended-B
                      UpperCaseCase{"ǆemal ǉubić", "ǄEMAL ǇUBIĆ"},    // digraphs
                      UpperCaseCase{"nguyễn thị ở", "NGUYỄN THỊ Ở"},  // Extended Additional
                      UpperCaseCase{"straße", "STRAßE"},              // no one-letter capital: kept
                      UpperCaseCase{"αβγ жук 李", "αβγ жук 李"},      // not Latin: kept
                      UpperCaseCase{"ÀÉÎ ÕÜ ŁŚ", "ÀÉÎ ÕÜ ŁŚ"},        // capitals stay
                      UpperCaseCase{"a÷b", "A÷B"}),                  // a sign between Latin-1 letters
    // Most names are not ASCII, so the position tells them apart.
    [](const auto& info) { return testing_support::caseName("case", info.index, info.param.typed); });

TEST(UpperCaseBytes, InvalidUtf8IsCopiedAndTheRestConverted) {
    EXPECT_EQ(setup::upperCase("a\xff" "b\xc3"), "A\xff" "B\xc3");          // stray byte, cut sequence
    EXPECT_EQ(setup::upperCase("\xc0\xa1z"), "\xc0\xa1Z");                 // overlong form
    EXPECT_EQ(setup::upperCase("\xed\xa0\x80q"), "\xed\xa0\x80Q");         // surrogate
}

struct CountCase {
    std::string text;
    std::size_t characters;
};

class CharacterCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CharacterCount, CountsCharactersNotBytes) {
    EXPECT_EQ(setup::characterCount(GetParam().text), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(Texts, CharacterCount,
                         ::testing::Values(CountCase{"", 0}, CountCase{"ANN", 3}, CountCase{"é", 1},
                                           CountCase{"Ễ", 1}, CountCase{"\xf0\x9f\x8f\x93", 1},  // a 4-byte character
                                           CountCase{std::string(25, 'a'), 25},
                                           CountCase{[] {
                                                         std::string s;
                                                         for (int i = 0; i < 25; ++i) s += "é";
                                                         return s;
                                                     }(),
                                                     25},
                                           CountCase{"a\xff\xc3", 3}),  // each stray byte counts once
                         [](const auto& info) {
                             return testing_support::caseName(info.param.characters, "characters case", info.index);
                         });

}  // namespace
