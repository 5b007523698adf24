#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Element.h"
#include "engine/HitTest.h"

namespace {

using engine::Element;
using engine::ElementKind;
using engine::Visit;

Element& add(Element& parent, ElementKind kind, const std::string& name, engine::Rect rect = {}) {
    auto e = std::make_unique<Element>(kind, name);
    e->setRect(rect);
    return parent.addChild(std::move(e));
}

// root ─┬─ a ─┬─ a1
//       │     └─ a2
//       └─ b ─── b1
struct SmallTree : ::testing::Test {
    SmallTree() {
        Element& a = add(root, ElementKind::Object, "a");
        add(a, ElementKind::Object, "a1");
        add(a, ElementKind::Object, "a2");
        add(add(root, ElementKind::Object, "b"), ElementKind::Object, "b1");
    }
    Element root{ElementKind::Object, "root"};
};

TEST_F(SmallTree, WalksInDrawingOrderSkippingAndStoppingWhereAsked) {
    std::vector<std::string> seen;
    root.walk([&](const Element& e) { seen.push_back(e.name()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "a", "a1", "a2", "b", "b1"}));

    seen.clear();
    Visit result = root.walk([&](const Element& e) {
        seen.push_back(e.name());
        if (e.name() == "a") return Visit::SkipChildren;
        return e.name() == "b" ? Visit::Stop : Visit::Continue;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "a", "b"}));
    EXPECT_EQ(result, Visit::Stop);
}

TEST_F(SmallTree, ReverseWalkIsTheExactReverseAndLeavesRefusedSubtreesOut) {
    std::vector<std::string> seen;
    auto all = [](const Element&) { return true; };
    root.walkReverse(all, [&](const Element& e) { seen.push_back(e.name()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"b1", "b", "a2", "a1", "a", "root"}));

    seen.clear();
    auto notB = [](const Element& e) { return e.name() != "b"; };
    Visit result = root.walkReverse(notB, [&](const Element& e) {
        seen.push_back(e.name());
        return e.name() == "a1" ? Visit::Stop : Visit::Continue;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "a1"}));
    EXPECT_EQ(result, Visit::Stop);
}

TEST_F(SmallTree, VisibilityFollowsEveryAncestor) {
    Element& a = *root.child(0);
    Element& a1 = *a.child(0);
    a1.hide();
    a.hide();
    a1.show();
    EXPECT_FALSE(a1.visible()) << "its parent is still hidden";
    a.show();
    EXPECT_TRUE(a1.visible());

    // A subtree added under a hidden parent is hidden through, and shows with it.
    a.hide();
    Element& late = add(add(a, ElementKind::Object, "late"), ElementKind::Object, "later");
    EXPECT_FALSE(late.visible());
    a.show();
    EXPECT_TRUE(late.visible());
}

TEST(ElementPlacement, OffsetsAndScalesComposeFromTheRootDown) {
    Element root(ElementKind::Object, "root");
    Element& card = add(root, ElementKind::Panel, "card", {100, 100, 400, 200});
    card.setScale({0.5f, 0.5f, 1});
    Element& child = add(card, ElementKind::Button, "child", {40, 20, 100, 50});
    // The card shrinks about its centre (300, 200) to 200 x 100 at (200, 150); the child's
    // offset and size are halved with it.
    EXPECT_EQ(card.worldRect(), (engine::Rect{200, 150, 200, 100}));
    EXPECT_EQ(child.worldRect(), (engine::Rect{220, 160, 50, 25}));
}

TEST(ElementPlacement, AnchorsShareOutTheGrowthOfTheParentAndScalesComposeAfterThem) {
    Element root(ElementKind::Object, "root");
    root.setRect({0, 0, 1280, 720});
    root.setCanvasGrowth({320, 0});
    Element& half = add(root, ElementKind::Panel, "half", {640, 0, 640, 720});
    half.setAnchors({0.5f, 0, 1, 0});
    half.setScale({0.5f, 1, 1});
    Element& centred = add(half, ElementKind::Button, "centred", {270, 10, 100, 50});
    centred.setAnchors({0.5f, 0, 0.5f, 0});
    EXPECT_EQ(root.worldRect(), (engine::Rect{0, 0, 1600, 720})) << "a root covers the canvas";
    EXPECT_EQ(half.placedRect(), (engine::Rect{800, 0, 800, 720}));
    EXPECT_EQ(half.growth(), (engine::Growth{160, 0}));
    // The half, 800 wide, shrinks about its centre to 400 at 1000; the centred button's 80
    // units of the half's growth, and its size, are halved with it.
    EXPECT_EQ(half.worldRect(), (engine::Rect{1000, 0, 400, 720}));
    EXPECT_EQ(centred.worldRect(), (engine::Rect{1000 + (270 + 80) / 2.0f, 10, 50, 50}));
}

// Values set for one layout leave the other's alone, whether the element stands in it or not.
TEST(ElementLayouts, ValuesSetForOneLayoutLeaveTheOthersAlone) {
    Element e(ElementKind::Label, "e");
    e.setRect({1, 2, 3, 4});
    e.setAlign(engine::Align::Left);
    engine::LayoutValues tall;
    tall.rect = engine::Rect{5, 6, 7, 8};
    e.setOtherLayoutValues(tall);
    engine::LayoutValues mirrored;
    mirrored.rect = engine::Rect{9, 2, 3, 4};
    mirrored.align = engine::Align::Right;
    e.setValuesIn(engine::Layout::Wide, mirrored);
    EXPECT_EQ(e.rect(), (engine::Rect{9, 2, 3, 4}));
    EXPECT_EQ(e.align(), engine::Align::Right);
    EXPECT_EQ(e.valuesIn(engine::Layout::Tall).align, engine::Align::Left) << "it shared the wide one";
    engine::LayoutValues swapped;
    swapped.anchors = engine::Anchors{0, 0.5f, 0, 1};
    e.setValuesIn(engine::Layout::Tall, swapped);
    EXPECT_EQ(e.anchors(), engine::Anchors{}) << "the wide layout stands";
    e.setLayout(engine::Layout::Tall);
    EXPECT_EQ(e.rect(), (engine::Rect{5, 6, 7, 8}));
    EXPECT_EQ(e.align(), engine::Align::Left);
    EXPECT_EQ(e.anchors(), (engine::Anchors{0, 0.5f, 0, 1}));
    e.setLayout(engine::Layout::Wide);
    EXPECT_EQ(e.rect(), (engine::Rect{9, 2, 3, 4}));
    EXPECT_EQ(e.align(), engine::Align::Right);
}

struct HitCase {
    const char* name;
    engine::Point at;
    const char* tapCatcher;  // the topmost element that catches taps, "" for none
    const char* button;      // the topmost interactable button, "" for none
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class TopmostAt : public ::testing::TestWithParam<HitCase> {
protected:
    TopmostAt() {
        Element& back = add(root, ElementKind::Button, "back", {0, 0, 400, 400});
        add(back, ElementKind::Label, "caption", {0, 0, 400, 100});
        Element& cover = add(root, ElementKind::Panel, "cover", {200, 200, 200, 200});
        cover.setBackground(engine::Color{});
        add(cover, ElementKind::Button, "locked", {0, 0, 100, 100}).setInteractable(false);
        add(root, ElementKind::Button, "hidden", {0, 0, 100, 100}).hide();
    }
    Element root{ElementKind::Object, "root"};
};

TEST_P(TopmostAt, FindsTheTopmostElementThePredicateTakes) {
    const HitCase& c = GetParam();
    const Element* catcher = engine::topmostAt(root, c.at, [](const Element& e) { return e.catchesTaps(); });
    const Element* button = engine::topmostAt(static_cast<const Element&>(root), c.at, [](const Element& e) {
        return e.kind() == ElementKind::Button && e.interactable();
    });
    EXPECT_EQ(catcher ? catcher->name() : "", c.tapCatcher);
    EXPECT_EQ(button ? button->name() : "", c.button);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TopmostAt,
    ::testing::Values(HitCase{"hiddenButtonAndLabelLetTheTapThrough", {50, 50}, "back", "back"},
                      HitCase{"laterSiblingCoversEarlier", {300, 300}, "cover", "back"},
                      HitCase{"childOverItsParent", {250, 250}, "locked", "back"},
                      HitCase{"outsideEverything", {500, 500}, "", ""}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

}  // namespace
