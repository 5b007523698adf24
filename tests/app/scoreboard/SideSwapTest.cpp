// "Swap sides" mirrors the board and nothing else: the record and the buttons' sides stay.

#include "app/scoreboard/SideSwap.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using scoreboard_testing::Scoreboard;
namespace key = app::record::key;

class SideSwapTest : public Scoreboard {
protected:
    void SetUp() override { open({.match = 2}); }
    float x(const char* name) { return world.el(name).worldRect().x; }
};

TEST_F(SideSwapTest, MirrorsBothHalvesOfTheBoardAndTheirButtons) {
    const engine::Rect panel1 = world.el("side1Panel").worldRect(),
                       panel2 = world.el("side2Panel").worldRect();
    const engine::Rect serve1 = world.el("serveTxtA").worldRect();
    world.script("tap swapSides");
    EXPECT_EQ(world.el("side1Panel").worldRect(), panel2);
    EXPECT_EQ(world.el("side2Panel").worldRect(), panel1);
    EXPECT_GT(x("team1Add"), x("team2Add"));
    EXPECT_GT(x("team1Minus"), x("team1Add")) << "each side's minus stays at the outer edge";
    // Inside a half the serve marker keeps to the outer edge, and the doubles player shown
    // on the left is now on the right.
    EXPECT_EQ(world.el("serveTxtA").worldRect().x + serve1.w, 1280 - serve1.x);
    EXPECT_GT(x("team1nameLeft"), x("team1nameRight"));
    EXPECT_EQ(world.text("teamARightArrow"), "\u25c0");
    EXPECT_EQ(world.el("serveTxtA.2").align(), engine::Align::Right);
    EXPECT_EQ(countSounds("click"), 1u);

    world.script("tap swapSides");
    EXPECT_EQ(world.el("side1Panel").worldRect(), panel1);
    EXPECT_EQ(world.text("teamARightArrow"), "\u25b6");
}

TEST_F(SideSwapTest, ChangesOnlyTheDisplay) {
    play("1");
    auto before = world.store.entries();
    world.script("tap swapSides");
    EXPECT_EQ(world.store.entries(), before);
    play("1");
    EXPECT_EQ(world.i(key::TeamAScore), 2) << "side 1's button still scores for side 1";
}

TEST_F(SideSwapTest, HoldsFromOneSetToTheNext) {
    world.script("tap swapSides");
    play("11111111111");
    world.script("tap resultOKBtn\nwait 0.4\nframes 1");
    ASSERT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_GT(x("side1Panel"), x("side2Panel"));
}

}  // namespace
