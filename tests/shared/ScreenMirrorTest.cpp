// The mirror of the screen for assistive technology: what a tap reaches and what is not
// covered, in drawing order, and an overlay's alone while it covers the scenes.

#include "backends/shared/ScreenMirror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/shared/HouseAdvertSdk.h"
#include "tests/support/EngineWorld.h"

namespace {

using shared::MirrorItem;
using Role = MirrorItem::Role;

const char* const scene =
    R"({"root": {"kind": "panel", "name": "page", "rect": [0, 0, 1280, 720], "background": "#0e1a2b",
  "children": [
    {"kind": "label", "name": "title", "rect": [0, 0, 1280, 80], "text": "SCORE"},
    {"kind": "label", "name": "empty", "rect": [0, 80, 100, 40]},
    {"kind": "button", "name": "plus", "rect": [40, 200, 200, 100], "text": "+1"},
    {"kind": "button", "name": "minus", "rect": [300, 200, 200, 100], "text": "-1", "interactable": false},
    {"kind": "button", "name": "side", "rect": [600, 200, 300, 100], "children": [
      {"kind": "label", "rect": [0, 0, 300, 50], "text": "ANN"},
      {"kind": "label", "rect": [0, 50, 300, 50], "text": "and CAT"}
    ]},
    {"kind": "input", "name": "field", "rect": [40, 400, 400, 80], "placeholder": "PLAYER 1"},
    {"kind": "button", "name": "hidden", "rect": [600, 400, 200, 80], "text": "NO", "shown": false},
    {"kind": "panel", "name": "veil", "rect": [0, 500, 1280, 220], "background": "#000000b0", "shown": false, "children": [
      {"kind": "button", "name": "ok", "rect": [540, 40, 200, 100], "text": "OK"}
    ]},
    {"kind": "label", "name": "under", "rect": [0, 520, 400, 40], "text": "drawn after the veil"}
  ]}})";

std::vector<std::string> listed(const std::vector<MirrorItem>& items) {
    std::vector<std::string> out;
    for (const MirrorItem& i : items) {
        const char* role = i.role == Role::Button ? "button" : i.role == Role::Field ? "field" : "text";
        out.push_back(std::string(role) + " " + i.label + (i.usable ? "" : " (not usable)"));
    }
    return out;
}

TEST(ScreenMirror, ListsWhatATapReachesAndTheTextsNotCoveredInDrawingOrder) {
    testing_support::EngineWorld world;
    world.openText("Mirror", scene);
    std::vector<MirrorItem> items = shared::mirrorOf(*world.runtime, nullptr);
    EXPECT_EQ(listed(items), (std::vector<std::string>{"text SCORE", "button +1", "button -1 (not usable)",
                                                       "button ANN and CAT", "field PLAYER 1",
                                                       "text drawn after the veil"}));
    EXPECT_EQ(items[1].rect, world.el("plus").worldRect());
    EXPECT_EQ(items[1].element, &world.el("plus"));

    // A veil over the lower part: the button on it is reached, the text under it is not.
    world.el("veil").show();
    world.runtime->editText(world.el("field"), "BOB");
    EXPECT_EQ(
        listed(shared::mirrorOf(*world.runtime, nullptr)),
        (std::vector<std::string>{"text SCORE", "button +1", "button -1 (not usable)", "button ANN and CAT",
                                  "field BOB", "button OK", "text drawn after the veil"}))
        << "a text drawn over the veil is not covered by it";
    // Over the whole page it covers everything drawn before it.
    world.el("veil").setRect({0, 0, 1280, 720});
    world.el("ok").setRect({540, 540, 200, 100});
    world.el("under").setText("");
    EXPECT_EQ(listed(shared::mirrorOf(*world.runtime, nullptr)), (std::vector<std::string>{"button OK"}))
        << "the texts and buttons under it are not reached, an empty text is no item";
}

TEST(ScreenMirror, WhileAnOverlayCoversTheScenesItIsTheOverlaysAlone) {
    testing_support::EngineWorld world;
    world.openText("Mirror", scene);
    shared::HouseAdvertSdk ads;
    auto h = ads.createInterstitial("p");
    ads.load(h);
    ads.poll(2);
    ads.show(h);
    std::vector<std::string> first = listed(shared::mirrorOf(*world.runtime, ads.overlayRoot()));
    EXPECT_EQ(first.front(), "text AD");
    EXPECT_NE(std::find(first.begin(), first.end(), "button RATE NOW (not usable)"), first.end())
        << "not before its first moment has passed";
    ads.poll(3);
    std::vector<std::string> armed = listed(shared::mirrorOf(*world.runtime, ads.overlayRoot()));
    EXPECT_NE(std::find(armed.begin(), armed.end(), "button RATE NOW"), armed.end());
    EXPECT_EQ(std::find(armed.begin(), armed.end(), "button +1"), armed.end());
}

TEST(ScreenMirror, AButtonsCaptionIsItsTextOrWhatIsShownOnIt) {
    testing_support::EngineWorld world;
    world.openText("Mirror", scene);
    EXPECT_EQ(shared::captionOf(world.el("plus")), "+1");
    EXPECT_EQ(shared::captionOf(world.el("side")), "ANN and CAT");
    world.el("side").child(1)->hide();
    EXPECT_EQ(shared::captionOf(world.el("side")), "ANN");
}

}  // namespace
