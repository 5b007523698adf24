#include <gtest/gtest.h>

#include <string>

#include "app/setup/NameText.h"
#include "engine/Utf8.h"
#include "tests/support/CaseNames.h"

namespace {

struct UpperCaseCase {
    const char* typed;
    const char* upper;
};

class UpperCase : public ::testing::TestWithParam<UpperCaseCase> {};

TEST_P(UpperCase, KeepsTheNameAndItsLength) {
    const auto& c = GetParam();
    EXPECT_EQ(app::setup::upperCase(c.typed), c.upper);
    EXPECT_EQ(engine::utf8::characterCount(app::setup::upperCase(c.typed)),
              engine::utf8::characterCount(c.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Names, UpperCase,
    ::testing::Values(UpperCaseCase{"ann lee", "ANN LEE"}, UpperCaseCase{"", ""}, UpperCaseCase{"   ", "   "},
                      UpperCaseCase{"o'neil-smith 2", "O'NEIL-SMITH 2"},
                      UpperCaseCase{"josé ñúñez", "JOSÉ ÑÚÑEZ"},    // Latin-1
                      UpperCaseCase{"ÿvonne", "ŸVONNE"},            // ÿ's capital lives in Extended-A
                      UpperCaseCase{"łukasz żółć", "ŁUKASZ ŻÓŁĆ"},  // Extended-A, both parities
                      UpperCaseCase{"ľubomír čech", "ĽUBOMÍR ČECH"},
                      UpperCaseCase{"yıldız", "YILDIZ"},                // dotless i
                      UpperCaseCase{"ștefan țurcan", "ȘTEFAN ȚURCAN"},  // Extended-B
                      UpperCaseCase{"ǆemal ǉubić", "ǄEMAL ǇUBIĆ"},      // digraphs
                      UpperCaseCase{"nguyễn thị ở", "NGUYỄN THỊ Ở"},    // Extended Additional
                      UpperCaseCase{"straße", "STRAßE"},                // no one-letter capital: kept
                      UpperCaseCase{"αβγ жук 李", "αβγ жук 李"},        // not Latin: kept
                      UpperCaseCase{"ÀÉÎ ÕÜ ŁŚ", "ÀÉÎ ÕÜ ŁŚ"},          // capitals stay
                      UpperCaseCase{"a÷b", "A÷B"}),                     // a sign between Latin-1 letters
    // Most names are not ASCII, so the position tells them apart.
    [](const auto& info) { return testing_support::caseName("case", info.index, info.param.typed); });

TEST(UpperCaseBytes, InvalidUtf8IsCopiedAndTheRestConverted) {
    EXPECT_EQ(app::setup::upperCase("a\xff"
                                    "b\xc3"),
              "A\xff"
              "B\xc3");                                                  // stray byte, cut sequence
    EXPECT_EQ(app::setup::upperCase("\xc0\xa1z"), "\xc0\xa1Z");          // overlong form
    EXPECT_EQ(app::setup::upperCase("\xed\xa0\x80q"), "\xed\xa0\x80Q");  // surrogate
}

}  // namespace
