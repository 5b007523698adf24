// The look the renderer is asked to draw, checked on the three scenes: every button and text
// input is a touch target of at least 48 x 48 canvas units, and everything lies on the canvas.

#include <gtest/gtest.h>

#include <functional>

#include "app/MatchRecord.h"
#include "tests/support/World.h"

namespace {

class SceneLookTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        record::reset(world.store);
        world.open(GetParam());
    }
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

TEST_P(SceneLookTest, EveryTouchTargetIsAtLeast48UnitsSquare) {
    eachElement([](const engine::Element& e, const std::string& path) {
        if (e.kind() != engine::ElementKind::Button && e.kind() != engine::ElementKind::TextInput) return;
        engine::Rect r = e.worldRect();
        EXPECT_GE(r.w, 48) << path;
        EXPECT_GE(r.h, 48) << path;
    });
}

TEST_P(SceneLookTest, EverythingDrawnLiesOnTheCanvas) {
    eachElement([](const engine::Element& e, const std::string& path) {
        if (e.kind() == engine::ElementKind::Object || e.kind() == engine::ElementKind::AudioSource) return;
        engine::Rect r = e.worldRect();
        EXPECT_GE(r.x, 0) << path;
        EXPECT_GE(r.y, 0) << path;
        EXPECT_LE(r.x + r.w, engine::canvasWidth) << path;
        EXPECT_LE(r.y + r.h, engine::canvasHeight) << path;
    });
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLookTest, ::testing::Values("Splash", "MainMenu", "GamePlay"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
