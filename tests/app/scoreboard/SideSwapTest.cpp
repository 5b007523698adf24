// "Swap sides" mirrors the board turned and puts the halves in each other's place upright, and
// nothing else: the record and the buttons' sides stay.

#include "app/scoreboard/SideSwap.h"

#include <gtest/gtest.h>

#include <cmath>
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

// Upright the halves and their point buttons change places top and bottom, each half as it is
// inside; the choice holds as the phone turns, both ways, and on a long phone's canvas.
TEST_F(SideSwapTest, UprightTheHalvesChangePlacesTopAndBottomAndTheChoiceHoldsAsThePhoneTurns) {
    world.runtime->setCanvas(engine::canvasFor({412, 915}));
    auto inside = [this](const char* panel, const char* e) {
        engine::Rect p = world.el(panel).worldRect(), r = world.el(e).worldRect();
        return engine::Rect{r.x - p.x, r.y - p.y, r.w, r.h};
    };
    const engine::Rect panel1 = world.el("side1Panel").worldRect(),
                       panel2 = world.el("side2Panel").worldRect();
    const engine::Rect add1 = world.el("team1Add").worldRect(), add2 = world.el("team2Add").worldRect();
    const engine::Rect serve1 = inside("side1Panel", "serveTxtA"),
                       name1 = inside("side1Panel", "team1nameLeft");
    world.script("tap swapSides");
    EXPECT_EQ(world.el("side1Panel").worldRect(), panel2);
    EXPECT_EQ(world.el("side2Panel").worldRect(), panel1);
    EXPECT_EQ(world.el("team1Add").worldRect(), add2);
    EXPECT_EQ(world.el("team2Add").worldRect(), add1);
    // (To a hundredth: the halves' anchors share the canvas's growth out as fractions.)
    auto same = [](engine::Rect a, engine::Rect b) {
        return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f && std::abs(a.w - b.w) < 0.01f &&
               std::abs(a.h - b.h) < 0.01f;
    };
    EXPECT_TRUE(same(inside("side1Panel", "serveTxtA"), serve1)) << "not mirrored";
    EXPECT_TRUE(same(inside("side1Panel", "team1nameLeft"), name1));
    EXPECT_EQ(world.text("teamARightArrow"), "\u25b6");

    // Turned, the same choice is the mirrored board; upright again, the swapped one.
    world.runtime->setCanvas(engine::canvasFor({915, 412}));
    world.script("frames 1");
    EXPECT_GT(x("side1Panel"), x("side2Panel"));
    EXPECT_EQ(world.text("teamARightArrow"), "\u25c0");
    world.runtime->setCanvas(engine::canvasFor({412, 915}));
    world.script("frames 1");
    EXPECT_EQ(world.el("side1Panel").worldRect(), panel2);
    EXPECT_EQ(world.text("teamARightArrow"), "\u25b6");

    world.script("tap swapSides");
    EXPECT_EQ(world.el("side1Panel").worldRect(), panel1);
    EXPECT_EQ(world.el("team1Add").worldRect(), add1);
    world.runtime->setCanvas(engine::canvasFor({915, 412}));
    EXPECT_LT(x("side1Panel"), x("side2Panel"));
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
