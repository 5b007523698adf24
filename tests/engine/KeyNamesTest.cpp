/*
 * Feeds a table of strings to isKeyName and checks which of them count as names of keys, then
 * checks isFunctionKey by itself. Matching is exact in case and length: Left passes, while left
 * and F1a do not.
 */
#include "engine/KeyNames.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

namespace {

struct Case {
    const char* name;
    bool isKey;
};

class KeyNamesTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyNamesTest, TellsAKeysNameFromAnythingElse) {
    EXPECT_EQ(engine::isKeyName(GetParam().name), GetParam().isKey) << '"' << GetParam().name << '"';
}

// The rows sit on the edges of the rules. F0 and F25 fall just outside the function keys, and F01
// shows that a leading zero is refused. A whole two-byte UTF-8 character is a key, but its first
// byte alone is not.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyNamesTest,
    ::testing::Values(Case{"Left", true}, Case{"PageDown", true}, Case{"Keypad Enter", true},
                      Case{"Backspace", true}, Case{"F1", true}, Case{"F24", true}, Case{"?", true},
                      Case{"A", true}, Case{"\xc3\xa9", true}, Case{"Pad leftshoulder", true},
                      Case{"Pad b", true}, Case{"", false}, Case{"space", false}, Case{"left", false},
                      Case{"F0", false}, Case{"F25", false}, Case{"F01", false}, Case{"F1a", false},
                      Case{"Pad", false}, Case{"Pad ", false}, Case{"Pad Left", false}, Case{"Pad z", false},
                      Case{" ", false}, Case{"\x01", false}, Case{"\xc3", false}, Case{"ab", false}),
    [](const auto& info) {
        return testing_support::caseName(info.index, info.param.isKey ? "key" : "not a key", info.param.name);
    });

TEST(KeyNames, FunctionKeysAreF1ToF24) {
    EXPECT_TRUE(engine::isFunctionKey("F1"));
    EXPECT_TRUE(engine::isFunctionKey("F12"));
    EXPECT_FALSE(engine::isFunctionKey("F"));
    EXPECT_FALSE(engine::isFunctionKey("Left"));
}

}  // namespace
