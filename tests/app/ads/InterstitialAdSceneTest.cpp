#include <gtest/gtest.h>

#include <regex>

#include "app/BuildSettings.h"
#include "app/ads/InterstitialAdScene.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

const char* advertScene =
    R"({"root": {"kind": "panel", "name": "screen", "rect": [0, 0, 1280, 720], "children": [
  {"kind": "object", "name": "inter", "components": [{"type": "InterstitialAdScene"}]}
]}})";

struct InterstitialAdSceneTest : ::testing::Test {
    InterstitialAdSceneTest() { open(); }
    void open() {
        engine::Status s = world.runtime->loadSceneFromText("Ads", advertScene, "Ads.json");
        ASSERT_TRUE(s.ok()) << s.error().message;
    }
    InterstitialAdScene& inter() { return *world.el("inter").findComponent<InterstitialAdScene>(); }
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (auto& e : world.log.events("ad")) out.push_back(e["op"]);
        return out;
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> out;
        for (auto& e : world.log.events("log")) out.push_back(e["line"]);
        return out;
    }
    World world;
};

TEST_F(InterstitialAdSceneTest, WakeInitialisesAndLoadsForThePlacement) {
    EXPECT_EQ(ops(), (std::vector<std::string>{"init", "create", "load"}));
    EXPECT_EQ(world.sim.ads.lastPlacement(), settings::interstitialPlacementId);
    EXPECT_TRUE(
        std::regex_match(std::string(settings::interstitialPlacementId), std::regex("[0-9]{15}_[0-9]{15}")));
    EXPECT_FALSE(inter().isLoaded());
    EXPECT_FALSE(inter().didClose());
}

TEST_F(InterstitialAdSceneTest, ReadyAdvertIsShownAndTheNextLoadsTenSecondsLater) {
    world.script("ads fill");
    EXPECT_TRUE(inter().isLoaded());
    world.log.clear();
    inter().ShowInterstitial();
    EXPECT_FALSE(inter().isLoaded());
    EXPECT_TRUE(world.sim.ads.covering());
    EXPECT_EQ(ops(), (std::vector<std::string>{"show"}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Interstitial ad logged impression."}));

    world.script("tap screen\nads click\nwait 9.99");
    EXPECT_EQ(world.errors().size(), 1u) << "the advert covers the screen";
    EXPECT_EQ(ops(), (std::vector<std::string>{"show"}));
    world.script("wait 0.02");
    // The next request comes while the advert is still up; the one on screen is kept.
    EXPECT_EQ(ops(), (std::vector<std::string>{"show", "create", "load"}));
    world.script("ads close");
    EXPECT_EQ(ops(), (std::vector<std::string>{"show", "create", "load", "release"}));
    EXPECT_TRUE(inter().didClose());
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"Interstitial ad logged impression.", "Interstitial ad clicked.",
                                        "Interstitial ad did close."}));
    EXPECT_EQ(world.sim.ads.liveCount(), 1u) << "only the new request is left";
}

TEST_F(InterstitialAdSceneTest, ShowWithoutAReadyAdvertReplacesTheRequest) {
    world.log.clear();
    inter().ShowInterstitial();
    EXPECT_FALSE(world.sim.ads.covering());
    EXPECT_EQ(ops(), (std::vector<std::string>{"release", "create", "load"}));
    EXPECT_EQ(world.sim.ads.liveCount(), 1u) << "the replaced request does not leak";
}

TEST_F(InterstitialAdSceneTest, SecondShowWithinTenSecondsLoadsAtOnce) {
    world.script("ads fill");
    inter().ShowInterstitial();
    world.script("ads close\nwait 2");
    world.log.clear();
    inter().ShowInterstitial();
    EXPECT_EQ(ops(), (std::vector<std::string>{"create", "load"}));
    world.script("wait 8");
    EXPECT_EQ(ops(), (std::vector<std::string>{"create", "load", "release", "create", "load"}));
}

TEST_F(InterstitialAdSceneTest, FailedLoadOnlyLogs) {
    world.log.clear();
    world.script("ads fail no fill\nwait 30");
    EXPECT_EQ(logLines(), (std::vector<std::string>{"Interstitial ad failed to load with error: no fill"}));
    EXPECT_TRUE(ops().empty()) << "no retry of its own";
    EXPECT_FALSE(inter().isLoaded());
}

TEST_F(InterstitialAdSceneTest, ActivityDestroyedWithoutCloseWritesTwoLines) {
    world.script("ads fill");
    inter().ShowInterstitial();
    world.log.clear();
    world.script("ads destroy");
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"Interstitial activity destroyed without being closed first.",
                                        "Game should resume."}));
}

TEST_F(InterstitialAdSceneTest, ActivityDestroyedAfterCloseWritesNothing) {
    world.script("ads fill");
    inter().ShowInterstitial();
    world.script("ads close");
    world.log.clear();
    world.script("ads destroy");
    EXPECT_TRUE(logLines().empty());
}

TEST_F(InterstitialAdSceneTest, SceneEndReleasesWhatTheComponentHolds) {
    world.script("ads fill");
    inter().ShowInterstitial();
    world.script("wait 10.01");  // one advert on screen, one new request loading
    ASSERT_EQ(world.sim.ads.liveCount(), 2u);
    open();  // every opening wakes a new component, which initialises again
    EXPECT_EQ(world.sim.ads.liveCount(), 1u) << "only the new scene's request is left";
    EXPECT_EQ(world.sim.ads.initialiseCount(), 2);
    EXPECT_FALSE(world.sim.ads.covering()) << "the released advert left the screen";
}

}  // namespace
