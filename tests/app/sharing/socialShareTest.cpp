#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/sharing/ShareWorld.h"

using namespace share_testing;

namespace {

std::vector<double> times(const std::vector<sim::Json>& events) {
    std::vector<double> out;
    for (auto& e : events) out.push_back(e["t"].get<double>());
    return out;
}

std::vector<double> clicks(const testing_support::World& world) {
    std::vector<sim::Json> out;
    for (auto& e : world.log.events("sound"))
        if (e["clip"] == "click") out.push_back(e);
    return times(out);
}

struct SocialShareTest : ::testing::Test {
    SocialShareTest() {
        world.open("Menu");
        world.script("wait 0.1");
    }
    double now() const { return w.world.runtime->now(); }

    ShareWorld w;
    testing_support::World& world = w.world;
};

struct Link {
    const char* button;
    const char* url;
};

void PrintTo(const Link& l, std::ostream* out) { *out << l.button; }

class LinkButtonTest : public SocialShareTest, public ::testing::WithParamInterface<Link> {};

TEST_P(LinkButtonTest, ClicksAtOnceAndOpensItsAddressHalfASecondLater) {
    double pressed = now();
    world.script(std::string("tap ") + GetParam().button);
    EXPECT_EQ(clicks(world), std::vector<double>{pressed});
    world.script("wait 0.49");
    EXPECT_TRUE(w.urls().empty());
    world.script("wait 0.01");
    ASSERT_EQ(w.urls().size(), 1u);
    EXPECT_EQ(w.urls()[0]["url"], GetParam().url);
    EXPECT_NEAR(w.urls()[0]["t"].get<double>(), pressed + 0.5, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Buttons, LinkButtonTest,
                         ::testing::Values(Link{"OnRateClick", settings::storePageUrl},
                                           Link{"MoreGamesClick", settings::storeSearchUrl},
                                           Link{"facebookClick", settings::facebookPageUrl},
                                           Link{"TwitterClick", settings::twitterPageUrl},
                                           Link{"instagramClick", settings::instagramPageUrl},
                                           Link{"GooglePlusClick", settings::googlePlusPageUrl}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(SocialShareTest, TwoPressesWithinHalfASecondOpenThePageTwice) {
    double first = now();
    world.script("tap TwitterClick\nwait 0.2\ntap TwitterClick\nwait 1");
    ASSERT_EQ(w.urls().size(), 2u);
    EXPECT_NEAR(w.urls()[0]["t"].get<double>(), first + 0.5, 1e-9);
    EXPECT_NEAR(w.urls()[1]["t"].get<double>(), first + 0.7, 1e-9);
    EXPECT_EQ(clicks(world).size(), 2u);
}

TEST_F(SocialShareTest, AStepStillWaitingWhenTheSceneIsLeftIsDropped) {
    world.script("tap facebookClick\ntap shareClick\nwait 0.2\nload Result\nwait 1");
    ASSERT_EQ(world.runtime->scene()->name(), "Result");
    EXPECT_TRUE(w.urls().empty());
    EXPECT_TRUE(w.shares().empty());
}

TEST_F(SocialShareTest, TheShareButtonShowsThePanelAndASecondPressChangesNothing) {
    double first = now();
    world.script("tap shareClick\nwait 0.05\ntap shareClick\nwait 0.44");
    EXPECT_EQ(clicks(world).size(), 2u);
    EXPECT_FALSE(world.visible("shareImage"));
    world.script("frames 1");
    EXPECT_TRUE(world.visible("shareImage"));
    world.script("wait 1");
    auto shares = w.shares();
    ASSERT_EQ(shares.size(), 1u) << "the second showing found the panel shown and its share running";
    EXPECT_NEAR(shares[0]["t"].get<double>(), first + 0.5, 1e-9);
    EXPECT_FALSE(world.visible("shareImage")) << "shareApp hid it when the sheet took the focus";
}

}  // namespace
