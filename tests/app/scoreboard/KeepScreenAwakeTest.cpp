#include <gtest/gtest.h>

#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace {

using testing_support::MatchSetup;
using testing_support::tapLines;
using testing_support::World;

class KeepScreenAwakeTest : public ::testing::Test {
protected:
    void open(int sets) {
        MatchSetup m;
        m.sets = sets;
        testing_support::writeMatch(world.store, m);
        world.open("GamePlay");
    }
    void run(const std::string& lines) { world.run(lines); }
    bool awake() const { return world.sim.device.screenKeptAwake(); }

    World world;
};

TEST_F(KeepScreenAwakeTest, HeldThroughTheMatchAndLetGoOnTheFinalResultScreen) {
    open(1);
    EXPECT_TRUE(awake());
    run(tapLines("11111111111"));
    EXPECT_TRUE(awake()) << "the result panel of the deciding set is still the match";
    run("tap resultOKBtn\nwait 0.4\n");
    ASSERT_TRUE(world.visible("shareScreen"));
    EXPECT_FALSE(awake());
    run("tap mainMenuBtnOnFinal\nwait 0.4\ntap confirmationYesBtn\nwait 0.6\n");
    EXPECT_FALSE(awake());
    EXPECT_EQ(world.sim.device.screenAwakeChanges(), 2);
}

TEST_F(KeepScreenAwakeTest, HeldAgainByTheNextSetAndLetGoWhenTheMatchIsLeft) {
    open(3);
    run(tapLines("11111111111") + "tap resultOKBtn\nwait 0.4\n");
    ASSERT_EQ(world.text("currentSet"), "2nd Set.");
    EXPECT_TRUE(awake());
    run("tap mainMenuBtn\nwait 0.4\n");
    EXPECT_TRUE(awake()) << "the exit confirmation is still the match";
    run("tap confirmationYesBtn\nwait 0.6\n");
    ASSERT_EQ(world.log.events("scene").back()["name"], "MainMenu");
    EXPECT_FALSE(awake());
}

}  // namespace
