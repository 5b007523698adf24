// What every renderer draws for a scene, seen through a target that records the primitives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/shared/ScenePainter.h"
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
};

class Recorder final : public shared::PaintTarget {
public:
    void clear(Color c) override { ops.push_back({"clear", {}, c, {}}); }
    void fillRect(const PixelRect& r, Color c) override { ops.push_back({"rect", r, c, {}}); }
    void fillRounded(const PixelRect& r, float, Color c) override { ops.push_back({"rounded", r, c, {}}); }
    void strokeRounded(const PixelRect& r, float, int, Color c) override {
        ops.push_back({"stroke", r, c, {}});
    }
    std::optional<PixelRect> text(const shared::TextRequest& request, const PixelRect& box,
                                  Color c) override {
        // Every character 10 pixels wide, 20 tall.
        PixelRect at = shared::placeText(static_cast<int>(request.text.size()) * 10, 20, box, request.align);
        ops.push_back({"text", at, c, request.text});
        return at;
    }
    void mark(const std::string& shape, const PixelRect& r, Color c) override {
        ops.push_back({"mark", r, c, shape});
    }
    void picture(const shared::OverlayPicture& p, const PixelRect& frame) override {
        ops.push_back({"picture", frame, {}, p.path});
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

    Recorder paint(engine::Size pixels = {1280, 720}) {
        Recorder r;
        shared::paintScenes({&scene}, overlays, shared::CanvasMapping(pixels, pixels), state, r);
        return r;
    }

    engine::Scene scene;
    std::vector<const shared::Overlay*> overlays;
    shared::PaintState state;
};

TEST_F(ScenePainterTest, TheBarsTakeTheScenesBackgroundDarkerAndTheCanvasComesFirst) {
    Recorder r = paint({1600, 720});
    ASSERT_GE(r.ops.size(), 3u);
    EXPECT_EQ(r.ops[0].what, "clear");
    EXPECT_EQ(r.ops[0].colour, (Color{60, 30, 120, 255}));
    EXPECT_EQ(r.ops[1].what, "rect");
    EXPECT_EQ(r.ops[1].rect, (PixelRect{160, 0, 1280, 720}));
    EXPECT_EQ(r.ops[2].what, "rounded");
    EXPECT_EQ(r.ops[2].rect, (PixelRect{160, 0, 1280, 720}));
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
    EXPECT_EQ(texts[0].colour.a, 128) << "the placeholder is faded";
    EXPECT_TRUE(paint().of("stroke").empty());

    field.setText("ann");
    state.focused = &field;
    Recorder r = paint();
    ASSERT_EQ(r.of("stroke").size(), 1u);
    ASSERT_EQ(r.of("text").size(), 1u);
    PixelRect text = r.of("text")[0].rect;
    EXPECT_EQ(text.x, 116) << "inside the field's padding";
    PixelRect caret = r.of("rect").back().rect;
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
    EXPECT_EQ(r.ops.back().what, "picture");
    EXPECT_EQ(r.ops.back().rect, (PixelRect{44, 44, 192, 92})) << "inside its frame";
}

}  // namespace
