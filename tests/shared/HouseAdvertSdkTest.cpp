/*
 * Drives the interstitial adverts through loading, showing, clicking, closing and release, with no
 * real clock. Time moves only when a test hands poll a reading in seconds, and that is also when a
 * load completes. The fixture writes advert callbacks and window notices into one list, so the
 * tests check the order between the two kinds as well as their number. An advert has to be loaded,
 * and polled until ready, before show has an effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/shared/HouseAdvertSdk.h"

namespace {

using shared::HouseAdvertSdk;

// Records every callback of every advert, and what the SDK tells the window.
class HouseAdvertSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk.setChanged([this] { events.push_back("changed"); });
        sdk.setClickThrough([this] { events.push_back("open"); });
    }

    HouseAdvertSdk::Handle make() {
        HouseAdvertSdk::Handle h = sdk.createInterstitial("104729834105827_210583946120573");
        // The tag is captured by value, since the callbacks run long after make has returned. The
        // tests expect handles to count from 1 in a fresh SDK, which gives entries such as "1
        // loaded".
        std::string tag = std::to_string(h) + " ";
        platform::InterstitialCallbacks cb;
        cb.loaded = [this, tag] { events.push_back(tag + "loaded"); };
        cb.failed = [this, tag](const std::string& e) { events.push_back(tag + "failed " + e); };
        cb.impression = [this, tag] { events.push_back(tag + "impression"); };
        cb.clicked = [this, tag] { events.push_back(tag + "clicked"); };
        cb.closed = [this, tag] { events.push_back(tag + "closed"); };
        sdk.setCallbacks(h, cb);
        return h;
    }

    // Takes a new advert to the point where it covers the window, then clears the list, so that a
    // test sees only what its own steps cause.
    HouseAdvertSdk::Handle shown() {
        HouseAdvertSdk::Handle h = make();
        sdk.load(h);
        sdk.poll(HouseAdvertSdk::loadSeconds);
        sdk.show(h);
        events.clear();
        return h;
    }

    static engine::Point centre(engine::Rect r) { return r.centre(); }
    // The advert's action button, where the window shows it.
    engine::Rect action() {
        // Without an overlay or a matching element the rect stays empty, and the width check below
        // reports it instead of letting a tap go to a meaningless place.
        engine::Rect found;
        const engine::Element* root = sdk.overlayRoot();
        if (root)
            root->walk([&](const engine::Element& e) {
                if (e.name() == "advertAction") found = e.worldRect();
            });
        EXPECT_GT(found.w, 0) << "no action button shown";
        return found;
    }

    HouseAdvertSdk sdk;
    std::vector<std::string> events;
};

TEST_F(HouseAdvertSdkTest, ALoadCompletesOneAndAHalfSecondsLaterBetweenFrames) {
    // Sets the clock before the load starts, which shows that the wait counts from the load and
    // not from zero: 10 + 1.5 = 11.5.
    sdk.poll(10.0);
    HouseAdvertSdk::Handle h = make();
    sdk.load(h);
    sdk.poll(11.49);
    EXPECT_TRUE(events.empty());
    sdk.poll(11.5);
    EXPECT_EQ(events, std::vector<std::string>{"1 loaded"});
    // A later poll must not report the same load again.
    sdk.poll(20.0);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(HouseAdvertSdkTest, ShowingCoversTheWindowAndCountsAnImpression) {
    HouseAdvertSdk::Handle h = make();
    sdk.load(h);
    sdk.poll(2.0);
    events.clear();
    EXPECT_EQ(sdk.overlayRoot(), nullptr);
    sdk.show(h);
    EXPECT_TRUE(sdk.covering());
    EXPECT_NE(sdk.overlayRoot(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "1 impression"}));
}

TEST_F(HouseAdvertSdkTest, AnAdvertNotLoadedIsNotShown) {
    HouseAdvertSdk::Handle h = make();
    // Neither a show before the load nor one during it is remembered for later.
    sdk.show(h);
    sdk.load(h);
    sdk.show(h);  // still loading
    EXPECT_FALSE(sdk.covering());
    EXPECT_TRUE(events.empty());
}

TEST_F(HouseAdvertSdkTest, EveryTapIsCaughtOnlyTheCloseButtonCloses) {
    shown();
    sdk.tap({5, 700});  // on the veil beside the card
    EXPECT_TRUE(sdk.covering());
    EXPECT_TRUE(events.empty());
    sdk.tap(centre(action()));
    EXPECT_EQ(events, (std::vector<std::string>{"1 clicked", "open"}));
    EXPECT_TRUE(sdk.covering());
    events.clear();
    sdk.tap(centre(HouseAdvertSdk::closeButtonRect));
    EXPECT_FALSE(sdk.covering());
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "1 closed"}));
}

TEST_F(HouseAdvertSdkTest, OnlyItsButtonCountsAClickAndOnlyOnceAShowing) {
    HouseAdvertSdk::Handle h = shown();
    // The card's picture, its texts and the card beside the button.
    for (engine::Point p :
         {centre(HouseAdvertSdk::cardRect), engine::Point{220, 110}, engine::Point{1060, 600}})
        sdk.tap(p);
    EXPECT_TRUE(events.empty());
    for (int i = 0; i < 50; ++i) sdk.tap(centre(action()));
    EXPECT_EQ(events, (std::vector<std::string>{"1 clicked", "open"}))
        << "a storm of taps opens the page once";
    sdk.closeShown();
    sdk.load(h);
    // Poll takes a clock reading, not a step. The clock already stood at loadSeconds after
    // shown(), so the second load is due at twice that.
    sdk.poll(2 * HouseAdvertSdk::loadSeconds);
    sdk.show(h);
    events.clear();
    sdk.tap(centre(action()));
    EXPECT_EQ(events, (std::vector<std::string>{"1 clicked", "open"})) << "the next showing counts again";
}

TEST_F(HouseAdvertSdkTest, TheCloseButtonIsAFullTouchTargetApartFromTheCard) {
    EXPECT_GE(HouseAdvertSdk::closeButtonRect.w, 48);
    EXPECT_GE(HouseAdvertSdk::closeButtonRect.h, 48);
    engine::Rect c = HouseAdvertSdk::cardRect, b = HouseAdvertSdk::closeButtonRect;
    // Two rects overlap only if their spans cross on both axes, so a gap on one axis is enough to
    // keep them apart.
    bool overlap = b.x < c.x + c.w && c.x < b.x + b.w && b.y < c.y + c.h && c.y < b.y + b.h;
    EXPECT_FALSE(overlap);
}

TEST_F(HouseAdvertSdkTest, TheBackKeyClosesAsTheCloseButtonDoes) {
    shown();
    EXPECT_TRUE(sdk.closeShown());
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "1 closed"}));
    // With no advert showing, the call returns false and adds no second "closed".
    EXPECT_FALSE(sdk.closeShown());
}

TEST_F(HouseAdvertSdkTest, ReleasingTheShownAdvertUncoversTheWindow) {
    HouseAdvertSdk::Handle h = shown();
    // Release tells the window to redraw but sends no "closed" to the advert. The tap afterwards
    // falls where the button was and must do nothing.
    sdk.release(h);
    EXPECT_FALSE(sdk.covering());
    EXPECT_EQ(sdk.liveCount(), 0u);
    sdk.tap(centre(HouseAdvertSdk::closeButtonRect));
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
}

TEST_F(HouseAdvertSdkTest, ACallbackMayReleaseAndLoadAgain) {
    // As the advert component does: on close it releases the advert and soon loads another.
    HouseAdvertSdk::Handle first = make();
    platform::InterstitialCallbacks cb;
    // Runs inside poll and changes the set of adverts while poll is working through it, even
    // releasing the one whose callback is running. Poll has to survive both.
    cb.loaded = [&] {
        events.push_back("loaded");
        sdk.release(first);
        HouseAdvertSdk::Handle next = make();
        sdk.load(next);
    };
    sdk.setCallbacks(first, cb);
    sdk.load(first);
    sdk.poll(1.5);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_EQ(sdk.liveCount(), 1u);
    // The second advert began loading at 1.5, so it is due at 3.0, and it reports through the
    // callbacks that make gave it.
    sdk.poll(3.0);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "2 loaded"}));
}

TEST_F(HouseAdvertSdkTest, KeepsTheHostAndInitialisesOnce) {
    HouseAdvertSdk::Handle h = make();
    sdk.registerHost(h, "advert");
    EXPECT_EQ(sdk.hostOf(h), "advert");
    sdk.initialise();
    // A second call must be harmless.
    sdk.initialise();
    EXPECT_TRUE(sdk.initialised());
}

}  // namespace
