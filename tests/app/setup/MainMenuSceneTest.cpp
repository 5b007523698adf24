#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ads/InterstitialAdScene.h"
#include "tests/support/World.h"

using engine::Element;
using engine::ElementKind;
using testing_support::World;

namespace {

// The layers of the scene: the pages, one shown at a time, and what covers them.
const std::vector<std::string> layers = {"nameScreen",         "matchScreen",        "doublePlayerNameScreen",
                                         "firstTeamPosition",  "secondTeamPosition", "tossScreen",
                                         "choice1Screen",      "choice2Screen",      "matchesScreen",
                                         "confirmationScreen", "deleteConfirmation", "shareImage",
                                         "internetMenu",       "soundSettings"};

void walk(Element& e, const std::function<void(Element&)>& visit) {
    visit(e);
    for (auto& c : e.children()) walk(*c, visit);
}

bool drawn(const Element& e) {
    return e.kind() != ElementKind::Object && e.kind() != ElementKind::AudioSource;
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string describe(const Element& e) {
    if (!e.name().empty()) return e.name();
    const Element* up = e.parent();
    while (up && up->name().empty()) up = up->parent();
    return "the " + std::string(engine::kindName(e.kind())) + " \"" + e.text() + "\" in " +
           (up ? up->name() : "?");
}

// A generous estimate of a text's width in DejaVu Sans: capitals run wider than the rest.
float roughWidth(const std::string& text, float size) {
    float w = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        w += size * (c >= 'A' && c <= 'Z' ? 0.72f : 0.58f);
    }
    return w;
}

struct MainMenuSceneTest : ::testing::Test {
    MainMenuSceneTest() { world.open("MainMenu"); }
    Element& root() { return world.runtime->scene()->root(); }

    // Shows one layer alone, with every element inside it shown, as it looks at its fullest.
    void showAlone(const std::string& layer) {
        for (auto& l : layers) world.el(l).setShown(l == layer);
        walk(world.el(layer), [](Element& e) { e.show(); });
    }

    World world;
};

TEST_F(MainMenuSceneTest, CarriesWhatTheOtherComponentsWillBeWiredTo) {
    for (const char* link : {"OnRateClick", "MoreGamesClick", "facebookClick", "TwitterClick",
                             "instagramClick", "GooglePlusClick", "shareClick"}) {
        Element& b = world.el(link);
        EXPECT_EQ(b.kind(), ElementKind::Button) << link;
        EXPECT_FALSE(b.text().empty()) << link;
        EXPECT_TRUE(world.visible(link)) << link << " is on the first page";
    }
    EXPECT_EQ(world.el("shareImage").worldRect(), (engine::Rect{0, 0, 1280, 720}));
    EXPECT_FALSE(world.el("shareImage").shown());
    EXPECT_EQ(world.el("btnClickSound").clip(), "click");
    Element& music = world.el("music");
    EXPECT_EQ(music.clip(), "music");
    EXPECT_TRUE(music.loop());
    EXPECT_TRUE(music.playWhenEnabled());
    EXPECT_NE(world.el("inter").findComponent<InterstitialAdScene>(), nullptr);
    for (const char* input : {"editText1", "editText2", "editTextd1", "editTextd2"})
        EXPECT_EQ(world.el(input).characterLimit(), 25) << input;
}

TEST_F(MainMenuSceneTest, EveryElementLiesInsideItsParentAndNoSiblingsOverlap) {
    walk(root(), [&](Element& parent) {
        const auto& kids = parent.children();
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const Element& a = *kids[i];
            if (!drawn(a)) continue;
            const engine::Rect& r = a.rect();
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= parent.rect().w && r.y + r.h <= parent.rect().h)
                << describe(a) << " leaves its parent";
            // The layers cover one another on purpose; a tick box and its mark share a place.
            if (&parent == &root()) continue;
            for (std::size_t j = i + 1; j < kids.size(); ++j) {
                const Element& b = *kids[j];
                if (!drawn(b) || (a.kind() == ElementKind::Image && b.kind() == ElementKind::Image)) continue;
                EXPECT_FALSE(overlap(a.rect(), b.rect())) << describe(a) << " overlaps " << describe(b);
            }
        }
    });
}

TEST_F(MainMenuSceneTest, EveryButtonIsBigAndTakesATapAtItsCentre) {
    for (auto& layer : layers) {
        showAlone(layer);
        walk(world.el(layer), [&](Element& e) {
            if (e.kind() != ElementKind::Button && e.kind() != ElementKind::TextInput) return;
            EXPECT_GE(e.rect().h, 64) << describe(e);
            EXPECT_GE(e.rect().w, 64) << describe(e);
            engine::Point centre = e.worldRect().centre();
            EXPECT_EQ(world.runtime->hitTest(centre).target, &e) << describe(e) << " on " << layer;
            // A selection mark may sit on its button, but away from where the caption is.
            for (auto& c : e.children()) {
                if (c->kind() != ElementKind::Image) continue;
                EXPECT_FALSE(c->worldRect().contains(centre)) << describe(*c);
            }
        });
    }
}

TEST_F(MainMenuSceneTest, TextsFitTheirPlace) {
    walk(root(), [&](Element& e) {
        if (e.text().empty() || !drawn(e)) return;
        EXPECT_LE(roughWidth(e.text(), e.fontSize()), e.rect().w) << describe(e);
        EXPECT_LE(e.fontSize(), e.rect().h) << describe(e);
    });
    // The titles that code writes hold names of up to 25 characters.
    const std::string longest(25, 'M');
    EXPECT_LE(roughWidth("POSITION OF " + longest + " Player.", world.el("team1PositionTxt").fontSize()),
              world.el("team1PositionTxt").rect().w);
    EXPECT_LE(roughWidth(longest + " SELECT THE CHOICE", world.el("choice1Screentitle").fontSize()),
              world.el("choice1Screentitle").rect().w);
}

}  // namespace
