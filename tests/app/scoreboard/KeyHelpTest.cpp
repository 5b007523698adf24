// The keys' help: F1 or a typed "?" shows and hides it; it lists every key of the board.

#include "app/scoreboard/KeyHelp.h"

#include <gtest/gtest.h>

#include <string>

#include "app/scoreboard/ScoreKeys.h"
#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using scoreboard_testing::Scoreboard;

class KeyHelpTest : public Scoreboard {
protected:
    void SetUp() override { open(); }
    std::string listed() {
        std::string all;
        const engine::Element& rows = world.el("keyHelpRows");
        for (std::size_t i = 0; i < rows.childCount(); ++i) all += rows.child(i)->text() + "\n";
        return all;
    }
};

TEST_F(KeyHelpTest, F1OrAQuestionMarkShowsAndHidesIt) {
    EXPECT_FALSE(world.visible("keyHelp"));
    world.script("key F1");
    EXPECT_TRUE(world.visible("keyHelp"));
    world.script("key ?");
    EXPECT_FALSE(world.visible("keyHelp"));
    // A "?" typed on a keyboard reaches the app as text.
    world.runtime->typeText("?");
    EXPECT_TRUE(world.visible("keyHelp"));
    world.script("tap keyHelpClose");
    EXPECT_FALSE(world.visible("keyHelp"));
    world.script("key F1\nkey back");
    EXPECT_FALSE(world.visible("keyHelp")) << "the back key closes it";
}

TEST_F(KeyHelpTest, ListsEveryKeyOfTheBoardAndWhatItDoes) {
    std::string all = listed();
    for (const scoreboard::KeyUse& use : scoreboard::boardKeys()) {
        EXPECT_NE(all.find(use.what), std::string::npos) << use.what;
        for (const std::string& k : use.keys)
            EXPECT_NE(all.find(scoreboard::keyLabel(k)), std::string::npos) << k;
    }
    EXPECT_NE(all.find("gamepad left shoulder"), std::string::npos) << all;
    EXPECT_NE(all.find("F1 or ?"), std::string::npos) << all;
}

TEST_F(KeyHelpTest, WhileShownItCoversTheBoardFromKeysAndTaps) {
    world.script("key F1\nkey Left\nwait 0.4");
    EXPECT_EQ(score(), "0:0");
}

}  // namespace
