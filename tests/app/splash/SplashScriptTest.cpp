#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "tests/app/splash/StartScenes.h"

using namespace start_testing;

namespace {

constexpr int frameCap = 1000;
constexpr std::array<const char*, 4> panels = {"brought", "myCompany", "myLogo", "develop"};

struct SplashScriptTest : ::testing::Test {
    SplashScriptTest() {
        // What an earlier run left behind.
        world.store.setString("Team1Name", "ANN");
        world.store.setInt("ownTeamA", 2);
        world.store.setInt("Set", 7);
        world.store.setString("unrelated", "kept by nothing");
        openSplash(world);
    }
    double now() const { return world.runtime->now(); }

    testing_support::World world{standInScenes};
};

TEST_F(SplashScriptTest, PanelsJoinOneAnotherThenTheRecordIsResetAndTheMenuOpens) {
    for (const char* p : panels) EXPECT_FALSE(world.visible(p)) << p << " is hidden at the opening";

    std::map<std::string, double> shownAt;
    std::optional<double> menuAt;
    std::map<std::string, engine::SettingsStore::Value> before = world.store.entries();
    for (int i = 0; i < frameCap && !menuAt; ++i) {
        EXPECT_EQ(world.store.entries(), before) << "the store is untouched until the reset, at " << now();
        world.driver->runFrames(1);
        if (world.runtime->scene()->name() == "MainMenu") {
            menuAt = now();
            break;
        }
        for (const char* p : panels) {
            bool visible = world.visible(p);
            if (visible && !shownAt.count(p)) shownAt[p] = now();
            EXPECT_TRUE(visible || !shownAt.count(p)) << p << " was hidden again at " << now();
        }
    }

    ASSERT_EQ(shownAt.size(), panels.size());
    EXPECT_NEAR(shownAt["brought"], 1.0, 1e-9);
    EXPECT_NEAR(shownAt["myCompany"], 2.0, 1e-9);
    EXPECT_NEAR(shownAt["myLogo"], 2.8, 1e-9);
    EXPECT_NEAR(shownAt["develop"], 4.6, 1e-9);
    ASSERT_EQ(soundTimes(world, "splash").size(), 1u);
    EXPECT_NEAR(soundTimes(world, "splash")[0], 2.0, 1e-9) << "the splash sound starts with myCompany";
    ASSERT_TRUE(menuAt.has_value());
    EXPECT_NEAR(*menuAt, 6.1, 1e-9);

    using Value = engine::SettingsStore::Value;
    EXPECT_EQ(world.store.entries(), (std::map<std::string, Value>{{"Set", std::int64_t{3}},
                                                                   {"noOfPoints", std::int64_t{11}},
                                                                   {"CurrentSet", std::int64_t{1}}}));
}

TEST_F(SplashScriptTest, LeavingTheSplashEndsTheSequence) {
    world.script("wait 1.5\nload Plain\nwait 6");
    EXPECT_EQ(world.runtime->scene()->name(), "Plain");
    EXPECT_TRUE(soundTimes(world, "splash").empty());
    EXPECT_EQ(world.s("Team1Name"), "ANN") << "no reset once the splash has gone";
}

}  // namespace
