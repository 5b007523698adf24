// What every renderer draws for a scene, seen through a target that records the primitives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/shared/ScenePainter.h"
#include "engine/ElementBuilders.h"
#include "engine/Scene.h"

namespace {

using engine::Color;
using engine::Element;
using engine::ElementKind;
using shared::PixelRect;

struct Op {
    std::string what;
    PixelRect rect;
    Color colour;
    std::string text;
    int textSize = 0;  // a text's pixel size
};

class Recorder final : public shared::PaintTarget {
public:
    void clip(const PixelRect* r) override { ops.push_back({"clip", r ? *r : PixelRect{}, {}, {}}); }
    void fillRect(const PixelRect& r, Color c) override {
        if (!r.empty()) ops.push_back({"rect", r, c, {}});
    }
    void fillRounded(const PixelRect& r, float, Color c) override { ops.push_back({"rounded", r, c, {}}); }
    void strokeRounded(const PixelRect& r, float, int, Color c) override {
        ops.push_back({"stroke", r, c, {}});
    }
    // Every character 10 pixels wide, 20 tall.
    std::optional<engine::Size> textSize(const shared::TextRequest& request) override {
        return engine::Size{static_cast<int>(request.text.size()) * 10, 20};
    }
    void drawText(const shared::TextRequest& request, const PixelRect& at, Color c) override {
        ops.push_back({"text", at, c, request.text, request.pixelSize});
    }
    void mark(const std::string& shape, const PixelRect& r, Color c) override {
        ops.push_back({"mark", r, c, shape});
    }
    std::optional<engine::Size> pictureSize(const shared::OverlayPicture&) override {
        return engine::Size{400, 200};
    }
    void drawPicture(const shared::OverlayPicture& p, const PixelRect& at) override {
        ops.push_back({"picture", at, {}, p.path});
    }

    std::vector<Op> of(const std::string& what) const {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.what == what) out.push_back(op);
        return out;
    }
    std::vector<Op> ops;
};

constexpr Color blue{0x1d, 0x5f, 0xa8, 255};
constexpr Color white{255, 255, 255, 255};

class ScenePainterTest : public ::testing::Test {
protected:
    ScenePainterTest() : scene("test", nullptr) {
        auto root = std::make_unique<Element>(ElementKind::Panel, "root");
        root->setRect({0, 0, 1280, 720});
        root->setBackground(Color{100, 50, 200, 255});
        scene.setRoot(std::move(root));
    }

    Element& add(ElementKind kind, const std::string& name, engine::Rect rect, Element* parent = nullptr) {
        auto e = std::make_unique<Element>(kind, name);
        e->setRect(rect);
        Element& added = (parent ? *parent : scene.root()).addChild(std::move(e));
        return added;
    }

    // A whole picture, the scene laid out on the canvas of the screen's shape as the runtime
    // lays it out.
    Recorder paint(engine::Size pixels = {1280, 720}) {
        Recorder r;
        shared::ScenePainter painter(r);
        shared::CanvasMapping mapping(pixels, pixels);
        engine::build::setCanvas(scene.root(), mapping.shape());
        painter.setMapping(mapping);
        painter.state() = state;
        for (const shared::Overlay* o : overlays) painter.addOverlay(o);
        engine::DamageRegion whole;
        whole.addWhole();
        painter.paint({&scene}, whole);
        return r;
    }

    engine::Scene scene;
    std::vector<const shared::Overlay*> overlays;
    shared::PaintState state;
};

TEST_F(ScenePainterTest, TheBarsTakeTheScenesBackgroundDarkerAndTheCanvasComesFirst) {
    // Wider than the canvas grows (22 : 9, 1760 units).
    Recorder r = paint({2000, 720});
    std::vector<Op> rects = r.of("rect");
    // The two bars beside the canvas (those above and below are empty); no black under the
    // canvas, since the scene's opaque root covers it.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect, (PixelRect{0, 0, 120, 720}));
    EXPECT_EQ(rects[0].colour, (Color{60, 30, 120, 255}));
    EXPECT_EQ(rects[1].rect, (PixelRect{1880, 0, 120, 720}));
    EXPECT_EQ(r.of("rounded")[0].rect, (PixelRect{120, 0, 1760, 720})) << "then the scene's own background";
    EXPECT_EQ(r.ops.front().what, "clip");
    EXPECT_EQ(r.ops.front().rect, (PixelRect{0, 0, 2000, 720}));
}

TEST_F(ScenePainterTest, OnAGrownCanvasElementsFollowTheirAnchorsAndAGrowingTextGrowsWithItsBox) {
    Element& half = add(ElementKind::Panel, "half", {0, 0, 640, 720});
    half.setBackground(blue);
    half.setAnchors({0, 0, 0.5f, 1});
    Element& corner = add(ElementKind::Button, "corner", {1180, 620, 100, 100});
    corner.setBackground(blue);
    corner.setAnchors({1, 1, 1, 1});
    Element& inHalf = add(ElementKind::Panel, "inHalf", {540, 0, 100, 100}, &half);
    inHalf.setBackground(white);
    inHalf.setAnchors({1, 0, 1, 0});
    Element& digits = add(ElementKind::Label, "digits", {0, 100, 640, 200}, &half);
    digits.setText("11");
    digits.setFontSize(100);
    digits.setGrowText(1.5f);
    digits.setAnchors({0, 0, 1, 0.5f});

    // A canvas 1600 wide: 320 units of growth, a half for the half.
    Recorder wide = paint({1600, 720});
    std::vector<Op> fills = wide.of("rounded");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[1].rect, (PixelRect{0, 0, 800, 720}));
    EXPECT_EQ(fills[2].rect, (PixelRect{700, 0, 100, 100})) << "at the right of its grown parent";
    EXPECT_EQ(fills[3].rect, (PixelRect{1500, 620, 100, 100})) << "in the canvas's corner";
    // The digits' box is 800 wide in the grown half, 1.25 times its rect, and so is their text.
    ASSERT_EQ(wide.of("text").size(), 1u);
    EXPECT_EQ(wide.of("text")[0].textSize, 125);

    // A root grown 160 units down instead (as a tall canvas grows): the digits' box 280 high,
    // 1.4 times its rect, and so is their text.
    Recorder taller;
    shared::ScenePainter painter(taller);
    painter.setMapping(shared::CanvasMapping({1280, 720}, {1280, 720}));
    scene.root().setCanvasGrowth({0, 160});
    engine::DamageRegion whole;
    whole.addWhole();
    painter.paint({&scene}, whole);
    EXPECT_EQ(digits.placedRect(), (engine::Rect{0, 100, 640, 280}));
    ASSERT_EQ(taller.of("text").size(), 1u);
    EXPECT_EQ(taller.of("text")[0].textSize, 140);
    // Never past its limit, however tall the box.
    EXPECT_FLOAT_EQ(digits.textGrowthIn({0, 0, 640, 400}), 1.5f);
    EXPECT_FLOAT_EQ(digits.textGrowthIn({0, 0, 640, 200}), 1);
}

TEST_F(ScenePainterTest, WhatAnOpaquePanelCoversWhollyIsNotDrawn) {
    Element& under = add(ElementKind::Panel, "under", {100, 100, 200, 80});
    under.setBackground(blue);
    Element& cover = add(ElementKind::Panel, "cover", {0, 0, 1280, 720});
    cover.setBackground(Color{7, 14, 24, 255});
    Element& over = add(ElementKind::Label, "over", {0, 0, 200, 40});
    over.setText("AD");
    Recorder r = paint();
    EXPECT_TRUE(r.of("rect").empty()) << "neither bars nor the canvas's black";
    ASSERT_EQ(r.of("rounded").size(), 1u);
    EXPECT_EQ(r.of("rounded")[0].colour, (Color{7, 14, 24, 255}));
    EXPECT_EQ(r.of("text").size(), 1u);
}

TEST_F(ScenePainterTest, APressedButtonIsDarkerAndOneThatCannotBePressedIsFadedWithItsChildren) {
    Element& go = add(ElementKind::Button, "go", {100, 100, 200, 80});
    go.setBackground(blue);
    go.setText("GO");
    Element& off = add(ElementKind::Button, "off", {400, 100, 200, 80});
    off.setBackground(blue);
    off.setInteractable(false);
    Element& inside = add(ElementKind::Label, "inside", {0, 0, 200, 40}, &off);
    inside.setText("X");
    inside.setTextColor(white);

    state.pressed = &go;
    std::vector<Op> fills = paint().of("rounded");
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1].colour, (Color{0x17, 0x4a, 0x83, 255})) << "pressed: 78 % of each channel";
    EXPECT_EQ(fills[2].colour, (Color{0x1d, 0x5f, 0xa8, 102})) << "not interactable: 40 % opaque";
    std::vector<Op> texts = paint().of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "X");
    EXPECT_EQ(texts[1].colour.a, 102) << "its children fade with it";

    state.pressed = &off;  // a button that cannot be pressed never looks pressed
    EXPECT_EQ(paint().of("rounded")[2].colour, (Color{0x1d, 0x5f, 0xa8, 102}));
}

TEST_F(ScenePainterTest, HiddenElementsAndMarksThatAreNotEnabledAreNotDrawn) {
    Element& panel = add(ElementKind::Panel, "p", {10, 10, 100, 100});
    panel.setBackground(blue);
    Element& mark = add(ElementKind::Image, "m", {0, 0, 32, 32}, &panel);
    mark.setShape("dot");
    EXPECT_EQ(paint().of("mark").size(), 1u);
    mark.setMarkDrawn(false);
    EXPECT_TRUE(paint().of("mark").empty());
    mark.setMarkDrawn(true);
    panel.hide();
    EXPECT_EQ(paint().of("rounded").size(), 1u) << "only the root";
    EXPECT_TRUE(paint().of("mark").empty());
}

TEST_F(ScenePainterTest, AFocusedInputHasItsOutlineAndACaretAfterItsText) {
    Element& field = add(ElementKind::TextInput, "name", {100, 100, 400, 80});
    field.setBackground(blue);
    field.setAlign(engine::Align::Left);
    field.setPlaceholder("Name");
    std::vector<Op> texts = paint().of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Name");
    EXPECT_EQ(texts[0].colour.a, 140) << "the placeholder is faded";
    EXPECT_TRUE(paint().of("stroke").empty());

    field.setText("ann");
    state.focused = &field;
    Recorder r = paint();
    ASSERT_EQ(r.of("stroke").size(), 1u);
    ASSERT_EQ(r.of("text").size(), 1u);
    PixelRect text = r.of("text")[0].rect;
    EXPECT_EQ(text.x, 116) << "inside the field's padding";
    const Op& last = r.ops[r.ops.size() - 2];  // before the clip is let go
    PixelRect caret = last.rect;
    EXPECT_EQ(last.what, "rect");
    EXPECT_EQ(caret.x, text.x + text.w + 1);
    EXPECT_EQ(caret.w, 3);
}

TEST_F(ScenePainterTest, AScaleShrinksAnElementAboutItsCentreAndOverlaysComeLast) {
    Element& box = add(ElementKind::Panel, "box", {100, 100, 200, 100});
    box.setBackground(blue);
    box.setScale({0.5f, 0.5f, 1});

    struct Sheet final : shared::Overlay {
        Sheet() : root(shared::build::root("sheet", {0, 0, 0, 128})) {
            frame = &shared::build::panel(*root, {40, 40, 200, 100}, blue, 0);
            picture_.frame = frame;
            picture_.path = "shot.png";
        }
        const Element* overlayRoot() const override { return root.get(); }
        const shared::OverlayPicture* picture() const override { return &picture_; }
        std::unique_ptr<Element> root;
        Element* frame;
        shared::OverlayPicture picture_;
    } sheet;
    overlays.push_back(&sheet);

    Recorder r = paint();
    EXPECT_EQ(r.of("rounded")[1].rect, (PixelRect{150, 125, 100, 50}));
    ASSERT_FALSE(r.of("picture").empty());
    EXPECT_EQ(r.ops[r.ops.size() - 2].what, "picture");
    // A 400 x 200 picture in the frame's 192 x 92 inside its 4 pixel border: 184 x 92, centred.
    EXPECT_EQ(r.ops[r.ops.size() - 2].rect, (PixelRect{48, 44, 184, 92}));
    EXPECT_EQ(r.ops.back().what, "clip") << "the clip is let go at the end";
}

}  // namespace
