// The look the renderer is asked to draw, checked on the scenes in both layouts: every button
// and text input is a touch target of at least 48 CSS pixels on a phone 360 or 412 pixels wide,
// held either way up, wherever its anchors place it on the phone's canvas; everything lies on
// the canvas; and the two layouts hold the same elements; the marks an umpire reads at a glance
// stand out from what they are drawn on.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/MatchRecord.h"
#include "backends/shared/CanvasMapping.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "tests/desktop/Contrast.h"
#include "tests/support/World.h"

namespace {

using engine::Layout;

// Phones in CSS pixels, upright: the short and the long ones the app fills (9 : 16 to 9 : 22).
constexpr engine::Size phones[] = {{360, 640}, {360, 800}, {412, 732}, {412, 915}, {412, 1006}};

// A phone held for the layout: upright for the tall one, turned for the wide.
engine::Size held(engine::Size phone, Layout layout) {
    return layout == Layout::Tall ? phone : engine::Size{phone.height, phone.width};
}

std::string named(engine::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

class SceneLookTest : public ::testing::TestWithParam<std::tuple<const char*, Layout>> {
protected:
    void SetUp() override {
        app::record::reset(world.store);
        world.runtime->setLayout(layout());
        world.open(std::get<0>(GetParam()));
    }
    Layout layout() const { return std::get<1>(GetParam()); }
    void eachElement(const std::function<void(const engine::Element&, const std::string&)>& visit) {
        std::function<void(const engine::Element&, const std::string&)> walk = [&](const engine::Element& e,
                                                                                   const std::string& path) {
            visit(e, path);
            for (std::size_t i = 0; i < e.childCount(); ++i) {
                const engine::Element& c = *e.child(i);
                walk(c, c.name().empty() ? path + "." + std::to_string(i) : c.name());
            }
        };
        walk(world.runtime->scene()->root(), world.runtime->scene()->root().name());
    }
    testing_support::World world;
};

// Every button and input of every page, shown or not, on each phone's canvas: the CSS pixels it
// spans are the canvas units times the phone's pixels per unit.
TEST_P(SceneLookTest, EveryTouchTargetIsLargeEnoughForAFingerOnEveryPhone) {
    for (engine::Size phone : phones) {
        engine::Size screen = held(phone, layout());
        world.runtime->setCanvas(engine::canvasFor(screen));
        const float cssPerUnit = shared::CanvasMapping(screen, screen).scale();
        eachElement([&](const engine::Element& e, const std::string& path) {
            if (e.kind() != engine::ElementKind::Button && e.kind() != engine::ElementKind::TextInput) return;
            engine::Rect r = e.worldRect();
            EXPECT_GE(r.w * cssPerUnit, 48) << path << " on " << named(screen);
            EXPECT_GE(r.h * cssPerUnit, 48) << path << " on " << named(screen);
        });
    }
}

TEST_P(SceneLookTest, EverythingDrawnLiesOnTheCanvasOfEveryPhone) {
    for (engine::Size phone : phones) {
        engine::Size screen = held(phone, layout());
        engine::CanvasShape canvas = engine::canvasFor(screen);
        world.runtime->setCanvas(canvas);
        eachElement([&](const engine::Element& e, const std::string& path) {
            if (e.kind() == engine::ElementKind::Object || e.kind() == engine::ElementKind::AudioSource)
                return;
            engine::Rect r = e.worldRect();
            EXPECT_GE(r.x, 0) << path << " on " << named(screen);
            EXPECT_GE(r.y, 0) << path << " on " << named(screen);
            EXPECT_LE(r.x + r.w, canvas.width + 0.01f) << path << " on " << named(screen);
            EXPECT_LE(r.y + r.h, canvas.height + 0.01f) << path << " on " << named(screen);
        });
    }
}

// On a phone's grown canvas the scene fills the screen: its root's background covers all of it.
TEST_P(SceneLookTest, TheSceneCoversTheCanvasOfEveryPhone) {
    for (engine::Size phone : phones) {
        engine::Size screen = held(phone, layout());
        engine::CanvasShape canvas = engine::canvasFor(screen);
        world.runtime->setCanvas(canvas);
        EXPECT_EQ(world.runtime->scene()->root().worldRect(),
                  (engine::Rect{0, 0, canvas.width, canvas.height}))
            << named(screen);
        shared::PixelRect drawn = shared::CanvasMapping(screen, screen).canvasPixels();
        EXPECT_LE(screen.width - drawn.w, 0.02 * screen.width) << named(screen) << ": bars at the sides";
        EXPECT_LE(screen.height - drawn.h, 0.02 * screen.height) << named(screen) << ": bars above and below";
    }
}

// One file holds both layouts, so their trees cannot differ; what turning could break is the
// way back: every element returns to its place, and the tree is the one the file built.
TEST_P(SceneLookTest, TurningAndTurningBackKeepsTheTreeAndEveryPlace) {
    struct Seen {
        std::string tree;   // path, kind and number of children
        std::string place;  // rect and text size
        bool operator==(const Seen&) const = default;
    };
    auto snapshot = [this] {
        std::vector<Seen> out;
        eachElement([&](const engine::Element& e, const std::string& path) {
            engine::Rect r = e.worldRect();
            out.push_back({path + " " + engine::kindName(e.kind()) + " " + std::to_string(e.childCount()),
                           std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
                               std::to_string(r.h) + " " + std::to_string(e.fontSize())});
        });
        return out;
    };
    std::vector<Seen> before = snapshot();
    world.runtime->setCanvas(
        engine::canvasFor(held({412, 915}, layout() == Layout::Tall ? Layout::Wide : Layout::Tall)));
    std::vector<Seen> turned = snapshot();
    ASSERT_EQ(turned.size(), before.size());
    bool moved = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(turned[i].tree, before[i].tree);
        moved = moved || turned[i].place != before[i].place;
    }
    EXPECT_TRUE(moved) << "nothing moved";
    world.runtime->setLayout(layout());
    EXPECT_TRUE(snapshot() == before);
}

// A house advert comes up at moments when a finger may be on its way to OK or READY: its
// buttons lie where none of those is, on any page, in either layout.
TEST_P(SceneLookTest, TheHouseAdvertsButtonsLieWhereNoOkOrReadyIs) {
    const shared::AdvertPlaces advert = shared::advertPlacesOn(engine::canvasShape(layout()));
    const engine::Rect action{advert.card.x + advert.action.x, advert.card.y + advert.action.y,
                              advert.action.w, advert.action.h};
    auto overlap = [](const engine::Rect& r, const engine::Rect& s) {
        return r.x < s.x + s.w && s.x < r.x + r.w && r.y < s.y + s.h && s.y < r.y + r.h;
    };
    eachElement([&](const engine::Element& e, const std::string& path) {
        if (e.kind() != engine::ElementKind::Button || (e.text() != "OK" && e.text() != "READY")) return;
        EXPECT_FALSE(overlap(e.worldRect(), action)) << path << " lies under the advert's action";
        EXPECT_FALSE(overlap(e.worldRect(), advert.close)) << path << " lies under the advert's close button";
    });
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLookTest,
                         ::testing::Combine(::testing::Values("Splash", "MainMenu", "GamePlay",
                                                              "MatchResult"),
                                            ::testing::Values(Layout::Wide, Layout::Tall)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == Layout::Tall ? "Tall" : "Wide");
                         });

// The colour under an element's centre as the renderer paints it there, in drawing order:
// the backgrounds of its ancestors and of the shown elements drawn before it, each blended
// over the ones below. The element's own ancestors count even while hidden, so that a mark
// is judged as it looks when shown.
engine::Color colourBehind(const engine::Element& e) {
    engine::Point p = e.worldRect().centre();
    std::vector<const engine::Element*> chain;
    for (const engine::Element* up = &e; up; up = up->parent()) chain.insert(chain.begin(), up);
    double r = 0, g = 0, b = 0;
    auto paint = [&](const engine::Element& x) {
        if (!x.background() || !x.worldRect().contains(p)) return;
        double a = x.background()->a / 255.0;
        r = r * (1 - a) + x.background()->r * a;
        g = g * (1 - a) + x.background()->g * a;
        b = b * (1 - a) + x.background()->b * a;
    };
    std::function<void(const engine::Element&)> shownSubtree = [&](const engine::Element& x) {
        if (!x.shown()) return;
        paint(x);
        for (auto& c : x.children()) shownSubtree(*c);
    };
    for (std::size_t level = 0; level + 1 < chain.size(); ++level) {
        paint(*chain[level]);
        for (auto& c : chain[level]->children()) {
            if (c.get() == chain[level + 1]) break;
            shownSubtree(*c);
        }
    }
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    return {byte(r), byte(g), byte(b), 255};
}

using desktop_testing::contrast;

TEST(SceneLook, TheBoardsMarksReachFourAndAHalfToOneAgainstWhatTheyAreDrawnOn) {
    testing_support::World world;
    app::record::reset(world.store);
    world.open("GamePlay");
    for (const char* path :
         {"serveTxtA.2", "serveTxtB.2", "pointMarkTeam1Txt", "pointMarkTeam2Txt", "serviceTeam1Txt",
          "serviceTeam2Txt", "changeEndsBanner.0", "changeEndsNote", "timeOutBannerName",
          "timeOutBannerCount", "changeEndsHint", "flowLegend1", "flowLegend2"}) {
        const engine::Element& label = world.el(path);
        engine::Color behind = colourBehind(label);
        EXPECT_GE(contrast(label.textColor(), behind), 4.5)
            << path << " on (" << int(behind.r) << ", " << int(behind.g) << ", " << int(behind.b) << ")";
    }
}

TEST(SceneLook, ContrastIsMeasuredAsTheWebsGuidelinesDo) {
    EXPECT_NEAR(contrast({255, 255, 255, 255}, {0, 0, 0, 255}), 21.0, 1e-9);
    // The scoreboard's orange on its blue, the serve marker's look before it had a pill.
    EXPECT_NEAR(contrast({0xff, 0x8a, 0x1f, 255}, {0x1d, 0x5f, 0xa8, 255}), 2.73, 0.01);
}

}  // namespace
