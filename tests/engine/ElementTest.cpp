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
