// Scoring by keys: each key taps a board button at its centre, so it does exactly what that
// tap does, and nothing where the tap would do nothing.

#include "app/scoreboard/ScoreKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/scoreboard/ScoreboardFixture.h"
#include "tests/support/CaseNames.h"

namespace {

using scoreboard_testing::MatchSetup;
using scoreboard_testing::Scoreboard;
using scoreboard_testing::tapLines;
namespace key = app::record::key;

// A key pressed, then the wait of the step it starts and the frame after it.
std::string keyLines(const std::string& name) { return "key " + name + "\nwait 0.3\nframes 1\n"; }

class ScoreKeys : public Scoreboard {
protected:
    void SetUp() override { open(); }
    std::string rows() { return world.text("finalSet1AScore") + " /" + world.text("finalSet1BScore"); }
};

// What a key of the board does: the list of keys in the README and in the keys' help.
enum class Does { PointLeft, PointRight, TakeBack, Ok };

struct KeyCase {
    const char* key;
    Does does;
};

class BoardKeys : public ScoreKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BoardKeys, DoWhatTheListOfKeysSaysWithTheButtonsSound) {
    const KeyCase& c = GetParam();
    if (c.does == Does::TakeBack) play("12");
    if (c.does == Does::Ok) {
        play("11111111111");
        ASSERT_TRUE(world.visible("resultDisplay"));
    }
    std::size_t clicks = countSounds("click");
    world.script(keyLines(c.key) + "frames 1\n");
    EXPECT_EQ(countSounds("click"), clicks + 1) << "the sound of the button the key taps";
    switch (c.does) {
        case Does::PointLeft: EXPECT_EQ(score(), "1:0"); break;
        case Does::PointRight: EXPECT_EQ(score(), "0:1"); break;
        case Does::TakeBack: EXPECT_EQ(score(), "1:0") << "the last point, side 2's, is taken back"; break;
        case Does::Ok:
            EXPECT_EQ(world.i(key::CurrentSet), 2) << "the result panel's OK starts the next set";
            EXPECT_EQ(score(), "0:0");
            break;
    }
    EXPECT_TRUE(world.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BoardKeys,
    ::testing::Values(KeyCase{"Left", Does::PointLeft}, KeyCase{"PageUp", Does::PointLeft},
                      KeyCase{"Pad leftshoulder", Does::PointLeft}, KeyCase{"Right", Does::PointRight},
                      KeyCase{"PageDown", Does::PointRight}, KeyCase{"Pad rightshoulder", Does::PointRight},
                      KeyCase{"Backspace", Does::TakeBack}, KeyCase{"Delete", Does::TakeBack},
                      KeyCase{"Pad b", Does::TakeBack}, KeyCase{"Return", Does::Ok},
                      KeyCase{"Keypad Enter", Does::Ok}, KeyCase{"Pad a", Does::Ok}),
    [](const auto& info) { return testing_support::caseName(info.param.key); });

TEST_F(ScoreKeys, LeftAndRightFollowTheBoardAsShown) {
    world.script("tap swapSides\n" + keyLines("Left") + keyLines("Left") + keyLines("Right"));
    // Side 2 is shown on the left; the record keeps its sides.
    EXPECT_EQ(score(), "1:2");
}

TEST_F(ScoreKeys, TakeBackTakesTheLastPointThenTheOneBefore) {
    play("122");
    world.script(keyLines("Backspace"));
    EXPECT_EQ(score(), "1:1");
    EXPECT_EQ(rows(),
              " 1 - /"
              " - 1");
    world.script(keyLines("Delete"));
    EXPECT_EQ(score(), "1:0");
    world.script(keyLines("Pad b"));
    EXPECT_EQ(score(), "0:0");
    EXPECT_EQ(rows(), " /");
    std::size_t clicks = countSounds("click");
    world.script(keyLines("Backspace"));
    EXPECT_EQ(score(), "0:0");
    EXPECT_EQ(countSounds("click"), clicks) << "with no point to take back the key does nothing";
}

TEST_F(ScoreKeys, TakeBackFollowsThePointsThatStandAfterATakeBackByTap) {
    // Side 2's point taken back by its own button while side 1's was the last: side 1's
    // point is then the last that stands, and after it side 1's first.
    play("121b");
    world.script(keyLines("Backspace") + keyLines("Backspace"));
    EXPECT_EQ(score(), "0:0");
}

TEST_F(ScoreKeys, QuickPressesCountTheStepsThatStillWait) {
    play("1212");
    world.script("key Backspace\nkey Backspace\nwait 0.4\nframes 1\n");
    EXPECT_EQ(score(), "1:1");
    // A point key and a take-back at once: the take-back takes that very point.
    world.script("key Right\nkey Backspace\nwait 0.4\nframes 1\n");
    EXPECT_EQ(score(), "1:1");
    EXPECT_EQ(rows(),
              " 1 - /"
              " - 1");
}

TEST_F(ScoreKeys, DoNothingWhereATapWouldDoNothing) {
    world.script("tap tOut1Team1\nwait 0.4\n");
    std::size_t clicks = countSounds("click");
    world.script(keyLines("Left") + keyLines("Right"));
    EXPECT_EQ(score(), "0:0");
    EXPECT_EQ(countSounds("click"), clicks) << "the point buttons are locked during a time-out";
    EXPECT_TRUE(world.errors().empty());
}

TEST_F(ScoreKeys, EnterEndsATimeOutAsItsEndDoes) {
    world.script("tap tOut1Team1\nwait 2\n");
    ASSERT_TRUE(world.visible("timeOutEnd"));
    world.script(keyLines("Return"));
    EXPECT_FALSE(world.visible("timeOutBanner"));
    EXPECT_TRUE(world.el("team1Add").interactable());
    world.script(keyLines("Left"));
    EXPECT_EQ(score(), "1:0");
}

TEST_F(ScoreKeys, EnterIsTheResultPanelsOkAndPointKeysWaitForIt) {
    world.script(keyLines("Return"));
    EXPECT_EQ(world.i(key::CurrentSet), 1) << "no result panel, no OK";
    play("11111111111");
    ASSERT_TRUE(world.visible("resultDisplay"));
    world.script(keyLines("Left"));
    EXPECT_EQ(score(), "11:0") << "the result panel covers the point buttons";
    world.script(keyLines("Keypad Enter") + "frames 1\n");
    EXPECT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_EQ(score(), "0:0");
}

TEST_F(ScoreKeys, EveryKeyOfTheBoardIsAKeyName) {
    for (const app::scoreboard::KeyUse& use : app::scoreboard::boardKeys())
        for (const std::string& k : use.keys) {
            world.script("key " + k + "\n");
            EXPECT_TRUE(world.errors().empty()) << k;
        }
}

}  // namespace
