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

    // An advert shown, past the moment in which it takes no tap.
    HouseAdvertSdk::Handle shown() {
        HouseAdvertSdk::Handle h = make();
        sdk.load(h);
        sdk.poll(now += HouseAdvertSdk::loadSeconds);
        sdk.show(h);
        sdk.poll(now += HouseAdvertSdk::tapGuardSeconds);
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
    double now = 0;  // the frames' time, as the SDK is polled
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
    const engine::Rect card = HouseAdvertSdk::cardRect;
    for (engine::Point p :
         {engine::Point{card.x + card.w / 2, card.y + card.h - 80},
          engine::Point{card.x + card.w / 2, card.y + 60}, engine::Point{card.x + 20, card.y + 130},
          engine::Point{card.x + card.w - 20, card.y + card.h - 20}})
        sdk.tap(p);
    EXPECT_TRUE(events.empty());
    for (int i = 0; i < 50; ++i) sdk.tap(centre(action()));
    EXPECT_EQ(events, (std::vector<std::string>{"1 clicked", "open"}))
        << "a storm of taps opens the page once";
    sdk.closeShown();
    sdk.load(h);
    sdk.poll(now += HouseAdvertSdk::loadSeconds);
    sdk.show(h);
    sdk.poll(now += HouseAdvertSdk::tapGuardSeconds);
    events.clear();
    sdk.tap(centre(action()));
    EXPECT_EQ(events, (std::vector<std::string>{"1 clicked", "open"})) << "the next showing counts again";
}

// On a phone 360 CSS pixels across, turned or upright, the canvas's 720 units span 360
// pixels at the least: a finger's 48 pixels are 96 units.
TEST_F(HouseAdvertSdkTest, TheCloseButtonIsAFullTouchTargetApartFromTheCardOnEveryCanvas) {
    for (engine::CanvasShape canvas :
         {engine::canvasShape(engine::Layout::Wide), engine::canvasShape(engine::Layout::Tall),
          engine::CanvasShape{1600, 720}, engine::CanvasShape{720, 1584}}) {
        const shared::AdvertPlaces p = shared::advertPlacesOn(canvas);
        const std::string on = std::to_string(canvas.width) + " x " + std::to_string(canvas.height);
        EXPECT_GE(p.close.w, 96) << on;
        EXPECT_GE(p.close.h, 96) << on;
        engine::Rect c = p.card, b = p.close;
        EXPECT_FALSE(b.x < c.x + c.w && c.x < b.x + b.w && b.y < c.y + c.h && c.y < b.y + b.h) << on;
        for (engine::Rect r : {c, b})
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= canvas.width && r.y + r.h <= canvas.height)
                << on;
        EXPECT_TRUE(p.action.x >= 0 && p.action.y >= 0 && p.action.x + p.action.w <= c.w &&
                    p.action.y + p.action.h <= c.h)
            << on;
        // The card stands in the middle, the close button in the top right corner.
        EXPECT_FLOAT_EQ(c.x + c.w / 2, canvas.width / 2) << on;
        EXPECT_FLOAT_EQ(c.y + c.h / 2, canvas.height / 2) << on;
        EXPECT_FLOAT_EQ(b.x + b.w, canvas.width - 24) << on;
    }
    // The view is laid out as the places say, in both layouts.
    for (engine::Layout layout : {engine::Layout::Wide, engine::Layout::Tall}) {
        sdk.setCanvas(engine::canvasShape(layout));
        shown();
        const shared::AdvertPlaces p = shared::advertPlacesOn(engine::canvasShape(layout));
        EXPECT_FLOAT_EQ(centre(action()).x, p.card.x + p.action.x + p.action.w / 2);
        EXPECT_FLOAT_EQ(centre(action()).y, p.card.y + p.action.y + p.action.h / 2);
        sdk.tap(p.close.centre());
        EXPECT_FALSE(sdk.covering());
    }
}

// A tap meant for the app that lands just as the advert comes up counts for nothing: not on
// its action, not on its close button; once the moment has passed, both take taps.
TEST_F(HouseAdvertSdkTest, TakesNoTapInItsFirstMoment) {
    HouseAdvertSdk::Handle h = make();
    sdk.load(h);
    sdk.poll(2.0);
    sdk.show(h);
    events.clear();
    EXPECT_FALSE(sdk.takesTaps());
    sdk.poll(2.0 + HouseAdvertSdk::tapGuardSeconds - 0.01);
    sdk.tap(centre(action()));
    sdk.tap(centre(HouseAdvertSdk::closeButtonRect));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sdk.covering());
    EXPECT_FALSE(shared::buttonAt(*sdk.overlayRoot(), centre(HouseAdvertSdk::closeButtonRect)))
        << "nothing is drawn pressed either";
    sdk.poll(2.0 + HouseAdvertSdk::tapGuardSeconds);
    EXPECT_TRUE(sdk.takesTaps());
    EXPECT_EQ(events, std::vector<std::string>{"changed"}) << "its buttons are drawn again, usable";
    sdk.tap(centre(action()));
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "1 clicked", "open"}));
}

// A clicker's and a gamepad's keys close the advert as the back key does; other keys do not.
TEST_F(HouseAdvertSdkTest, TheKeysForOkAndPointsCloseItAsTheBackKeyDoes) {
    for (const char* k : {"Return", "Keypad Enter", "PageUp", "PageDown", "Pad a", "Pad b"}) {
        shown();
        EXPECT_FALSE(sdk.key("Left")) << k;
        EXPECT_FALSE(sdk.key("Backspace")) << k;
        EXPECT_TRUE(sdk.covering()) << k;
        EXPECT_TRUE(sdk.key(k)) << k;
        EXPECT_FALSE(sdk.covering()) << k;
        EXPECT_FALSE(sdk.key(k)) << k << ": nothing shown, nothing taken";
    }
    // Even in its first moment: a key is no tap that lands by accident.
    HouseAdvertSdk::Handle h = make();
    sdk.load(h);
    sdk.poll(100);
    sdk.show(h);
    EXPECT_TRUE(sdk.key("PageDown"));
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
