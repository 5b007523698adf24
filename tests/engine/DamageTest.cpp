// Damage tracking: the region's arithmetic, what each kind of change damages, and drawing
// only when a picture is read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Damage.h"
#include "engine/Runtime.h"
#include "tests/support/CaseNames.h"
#include "tests/support/EngineWorld.h"

namespace {

using engine::DamageRegion;
using engine::Rect;

// ---- The region ----

struct RegionCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> expected;
};

class RegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionTest, MergesWhatLiesTogetherAndKeepsTheRestApart) {
    DamageRegion region;
    for (const Rect& r : GetParam().added) region.add(r);
    EXPECT_EQ(region.rects(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionTest,
    ::testing::Values(
        RegionCase{"emptyRectsAddNothing", {{10, 10, 0, 5}, {10, 10, 5, -1}}, {}},
        RegionCase{"farApartStaySeparate",
                   {{0, 0, 10, 10}, {100, 100, 10, 10}},
                   {{0, 0, 10, 10}, {100, 100, 10, 10}}},
        RegionCase{"insideAnotherIsNothingNew", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        RegionCase{"aRectOverOthersSwallowsThem",
                   {{10, 10, 5, 5}, {40, 40, 5, 5}, {0, 0, 100, 100}},
                   {{0, 0, 100, 100}}},
        RegionCase{"neighboursMerge", {{0, 0, 50, 20}, {50, 0, 50, 20}}, {{0, 0, 100, 20}}},
        // Merging the first two makes a rect that reaches the third.
        RegionCase{"mergesChain", {{0, 0, 50, 20}, {100, 0, 50, 20}, {50, 0, 50, 20}}, {{0, 0, 150, 20}}},
        RegionCase{
            "anLShapeStaysTwo", {{0, 0, 200, 20}, {0, 20, 20, 200}}, {{0, 0, 200, 20}, {0, 20, 20, 200}}}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
        return testing_support::caseName(info.param.name);
    });

TEST(Region, PastItsLimitTheClosestRectsMergeAndNothingIsLost) {
    DamageRegion region;
    std::vector<Rect> added;
    for (int i = 0; i < 12; ++i) added.push_back({i * 100.0f, (i % 3) * 200.0f, 10, 10});
    for (const Rect& r : added) region.add(r);
    EXPECT_LE(region.rects().size(), DamageRegion::maxRects);
    for (const Rect& r : added) {
        bool held = false;
        for (const Rect& kept : region.rects()) held = held || kept.covers(r);
        EXPECT_TRUE(held) << r.x << "," << r.y;
    }
}

TEST(Region, TheWholeScreenHoldsEverythingUntilCleared) {
    DamageRegion region;
    region.add({0, 0, 10, 10});
    region.addWhole();
    region.add({50, 50, 10, 10});
    EXPECT_TRUE(region.whole());
    EXPECT_TRUE(region.rects().empty());
    EXPECT_TRUE(region.meets({5000, 5000, 1, 1}));
    region.clear();
    EXPECT_TRUE(region.empty());
    EXPECT_FALSE(region.meets({0, 0, 10, 10}));
}

// ---- What changes damage ----

// Reports each element's box as what it covers (objects and audio sources draw nothing),
// and keeps every region it was handed, with the text of `score` as drawn.
class RecordingRenderer final : public engine::Renderer {
public:
    Rect coverage(const engine::Element& e) override {
        using engine::ElementKind;
        if (e.kind() == ElementKind::Object || e.kind() == ElementKind::AudioSource) return {};
        ++measured;
        return e.worldRect();
    }
    void draw(const std::vector<const engine::Scene*>& layers, const DamageRegion& damage) override {
        regions.push_back(damage);
        drawnScore.clear();
        for (const engine::Scene* layer : layers)
            if (const engine::Element* score = layer->find("score")) drawnScore = score->text();
    }
    engine::RgbImage readScreen() override {
        ++reads;
        return {};
    }

    std::vector<DamageRegion> regions;
    std::string drawnScore;
    int measured = 0;
    int reads = 0;
};

const char* boardScene =
    R"({"root": {"kind": "panel", "name": "page", "rect": [0, 0, 1280, 720], "background": "#0e1a2b",
  "children": [
    {"kind": "label", "name": "score", "rect": [100, 100, 200, 100], "text": "0"},
    {"kind": "panel", "name": "card", "rect": [500, 100, 300, 300], "background": "#1d5fa8", "children": [
      {"kind": "label", "name": "inner", "rect": [10, 10, 100, 50], "text": "in"},
      {"kind": "object", "name": "holder", "rect": [200, 200, 50, 50], "children": [
        {"kind": "image", "name": "mark", "rect": [0, 0, 50, 50]}]}]},
    {"kind": "button", "name": "go", "rect": [1000, 600, 100, 50], "text": "GO", "children": [
      {"kind": "label", "name": "caption", "rect": [0, 0, 100, 20], "text": "small"}]},
    {"kind": "input", "name": "field", "rect": [100, 600, 300, 60]}
  ]}})";

struct DamageWorld : ::testing::Test {
    void SetUp() override {
        world.runtime->setRenderer(&renderer);
        world.openText("Board", boardScene);
        frame();
        renderer.regions.clear();
    }
    void frame() { world.runtime->runFrame(10'000); }
    engine::Element& el(const std::string& name) { return world.el(name); }

    testing_support::EngineWorld world;
    RecordingRenderer renderer;
};

TEST_F(DamageWorld, TheFirstPictureOfASceneIsWholeAndAnUnchangedFrameDrawsNothing) {
    testing_support::EngineWorld fresh;
    RecordingRenderer r;
    fresh.runtime->setRenderer(&r);
    fresh.openText("Board", boardScene);
    fresh.runtime->runFrame(10'000);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_TRUE(r.regions[0].whole());
    EXPECT_EQ(fresh.runtime->find("score")->drawnBounds(), (Rect{100, 100, 200, 100}));
    EXPECT_TRUE(fresh.runtime->find("holder")->drawnBounds().empty());

    // Setting what an element already has changes nothing.
    fresh.runtime->find("score")->setText("0");
    fresh.runtime->find("card")->setBackground(engine::Color{0x1d, 0x5f, 0xa8, 255});
    fresh.runtime->runFrame(10'000);
    EXPECT_EQ(r.regions.size(), 1u);
}

struct ChangeCase {
    const char* name;
    std::function<void(DamageWorld&)> change;
    std::vector<Rect> damaged;
};

class DamageOfAChange : public DamageWorld, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(DamageOfAChange, DamagesWhatTheChangedElementsCoveredAndCover) {
    GetParam().change(*this);
    frame();
    ASSERT_EQ(renderer.regions.size(), 1u);
    EXPECT_FALSE(renderer.regions[0].whole());
    EXPECT_EQ(renderer.regions[0].rects(), GetParam().damaged);
}

const Rect scoreBox{100, 100, 200, 100};
const Rect cardBox{500, 100, 300, 300};
const Rect goBox{1000, 600, 100, 50};

INSTANTIATE_TEST_SUITE_P(
    Changes, DamageOfAChange,
    ::testing::Values(
        ChangeCase{"aLabelsText", [](DamageWorld& w) { w.el("score").setText("11"); }, {scoreBox}},
        ChangeCase{"aPanelsColour",
                   [](DamageWorld& w) {
                       w.el("card").setBackground(engine::Color{1, 2, 3, 255});
                   },
                   {cardBox}},
        // The card's box holds its children's: one rect.
        ChangeCase{"hidingAPanelTakesItsChildren", [](DamageWorld& w) { w.el("card").hide(); }, {cardBox}},
        ChangeCase{"aMoveDamagesWhereItWasAndWhereItGoes",
                   [](DamageWorld& w) {
                       w.el("score").setRect({100, 300, 200, 100});
                   },
                   {scoreBox, {100, 300, 200, 100}}},
        // A child outside its parent's box moves with it.
        ChangeCase{"aMoveCarriesTheChildren",
                   [](DamageWorld& w) {
                       w.el("holder").setRect({200, 0, 50, 50});
                   },
                   {{700, 300, 50, 50}, {700, 100, 50, 50}}},
        ChangeCase{"aScaleShrinksAboutTheCentre",
                   [](DamageWorld& w) {
                       w.el("score").setScale({0.5f, 0.5f, 1});
                   },
                   {scoreBox}},
        // A button that cannot be pressed fades its children too.
        ChangeCase{"aButtonsInteractableFlagTakesItsChildren",
                   [](DamageWorld& w) { w.el("go").setInteractable(false); },
                   {goBox}},
        ChangeCase{
            "aDestroyedElementGoes", [](DamageWorld& w) { w.world.runtime->destroy(w.el("go")); }, {goBox}},
        ChangeCase{"anElementAddedIsDrawn",
                   [](DamageWorld& w) {
                       auto e = std::make_unique<engine::Element>(engine::ElementKind::Panel, "new");
                       e->setRect({20, 20, 30, 30});
                       e->setBackground(engine::Color{255, 0, 0, 255});
                       w.world.runtime->scene()->adopt(std::move(e));
                   },
                   {{20, 20, 30, 30}}},
        ChangeCase{"anElementKeptAcrossLoadsIsDrawnOnTop",
                   [](DamageWorld& w) { w.world.runtime->keepAcrossLoads(w.el("go")); },
                   {goBox}},
        ChangeCase{"aTapThatFocusesAnInputRedrawsIt",
                   [](DamageWorld& w) { w.world.runtime->tap(w.el("field").worldRect().centre()); },
                   {{100, 600, 300, 60}}},
        ChangeCase{"aBackendsOwnDamage",
                   [](DamageWorld& w) {
                       w.world.runtime->damage({5, 5, 10, 10});
                   },
                   {{5, 5, 10, 10}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
        return testing_support::caseName(info.param.name);
    });

TEST_F(DamageWorld, ChangesToHiddenElementsDamageNothingUntilTheyShow) {
    el("card").hide();
    frame();
    renderer.regions.clear();
    el("inner").setText("changed");
    el("mark").setMarkDrawn(false);
    frame();
    EXPECT_TRUE(renderer.regions.empty());
    el("card").show();
    frame();
    ASSERT_EQ(renderer.regions.size(), 1u);
    EXPECT_EQ(renderer.regions[0].rects(), (std::vector<Rect>{cardBox}));
}

TEST_F(DamageWorld, OnlyTheChangedElementsAreMeasuredAgain) {
    int before = renderer.measured;
    el("score").setText("5");
    frame();
    EXPECT_EQ(renderer.measured - before, 1);
}

TEST_F(DamageWorld, DamageOverHalfTheCanvasIsDrawnWhole) {
    el("page").setBackground(engine::Color{0, 0, 0, 255});
    frame();
    ASSERT_EQ(renderer.regions.size(), 1u);
    EXPECT_TRUE(renderer.regions[0].whole());
}

TEST_F(DamageWorld, ASceneLoadIsDrawnWhole) {
    ASSERT_TRUE(world.runtime->loadSceneFromText("Board", boardScene, "Board.json").ok());
    frame();
    ASSERT_EQ(renderer.regions.size(), 1u);
    EXPECT_TRUE(renderer.regions[0].whole());
}

// ---- Drawing only when a picture is read ----

// A step that changes the score at the end of a frame and then reads the picture, as a
// share capture does.
class LateReader final : public engine::Component {
public:
    void handlers(engine::HandlerTable& t) override {
        t.add("read", [this] { start(read()); });
    }
    std::string seen;
    RecordingRenderer* renderer = nullptr;

private:
    engine::Step read() {
        co_await engine::endOfFrame();
        runtime().find("score")->setText("late");
        runtime().readScreen();
        seen = renderer->drawnScore;
    }
};

struct WhenRead : DamageWorld {
    void SetUp() override {
        DamageWorld::SetUp();
        world.runtime->setDrawing(engine::Runtime::Drawing::WhenRead);
    }
    std::size_t draws() const { return renderer.regions.size(); }
};

TEST_F(WhenRead, FramesOweTheirPictureAndAReadDrawsTheLastOne) {
    world.runtime->setPictureReadBetweenFrames(false);
    el("score").setText("1");
    frame();
    el("score").setText("2");
    frame();
    world.runtime->setPictureReadBetweenFrames(true);
    frame();
    EXPECT_EQ(draws(), 0u);
    world.runtime->readScreen();
    ASSERT_EQ(draws(), 1u);
    EXPECT_EQ(renderer.drawnScore, "2");
    // Both changes are in the one region.
    EXPECT_EQ(renderer.regions[0].rects(), (std::vector<Rect>{scoreBox}));
    world.runtime->readScreen();
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(renderer.reads, 2);
}

TEST_F(WhenRead, AChangeBetweenFramesDrawsTheOwedPictureFirstWhileItMayBeRead) {
    el("score").setText("1");
    frame();
    el("score").setText("2");  // as a script's tap would, before a screenshot line
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(renderer.drawnScore, "1");
    world.runtime->readScreen();
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(renderer.drawnScore, "1");
}

TEST_F(WhenRead, NothingIsDrawnForAPictureThatNobodyMayRead) {
    world.runtime->setPictureReadBetweenFrames(false);
    el("score").setText("1");
    frame();
    el("score").setText("2");
    frame();
    el("score").setText("3");
    EXPECT_EQ(draws(), 0u);
    // Told that a read comes after the next frame, that frame's picture is kept for it.
    world.runtime->setPictureReadBetweenFrames(true);
    frame();
    el("score").setText("4");
    world.runtime->readScreen();
    ASSERT_EQ(draws(), 1u);
    EXPECT_EQ(renderer.drawnScore, "3");
}

TEST_F(WhenRead, AReadAtTheEndOfAFrameSeesTheFrameAsItWasDrawn) {
    world.registry.add("LateReader", [] { return std::make_unique<LateReader>(); });
    const char* scene = R"({"root": {"kind": "panel", "name": "page", "rect": [0, 0, 1280, 720], "children": [
      {"kind": "label", "name": "score", "rect": [100, 100, 200, 100], "text": "0", "components": [{"type": "LateReader"}]}]}})";
    ASSERT_TRUE(world.runtime->loadSceneFromText("Late", scene, "Late.json").ok());
    auto* reader = el("score").findComponent<LateReader>();
    reader->renderer = &renderer;
    world.runtime->setPictureReadBetweenFrames(false);
    el("score").setText("drawn");
    engine::HandlerTable table;
    reader->handlers(table);
    (*table.find("read"))();
    frame();
    EXPECT_EQ(reader->seen, "drawn");
    EXPECT_EQ(el("score").text(), "late");
}

TEST_F(WhenRead, TheOldScenesPictureIsDrawnBeforeALoadReplacesIt) {
    el("score").setText("last");
    world.runtime->requestSceneLoad("Second");
    frame();
    ASSERT_GE(draws(), 1u);
    EXPECT_EQ(renderer.drawnScore, "last");
}

}  // namespace
