#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "backends/desktop/SdlRenderer.h"
#include "tests/desktop/TestFonts.h"
#include "tests/support/World.h"

namespace {

using engine::Color;
using engine::RgbImage;

const char* sceneJson =
    R"({"root": {"kind": "panel", "name": "page", "rect": [0, 0, 1280, 720], "background": "#0e1a2b",
  "children": [
    {"kind": "panel", "name": "card", "rect": [100, 100, 300, 200], "background": "#1d5fa8", "radius": 24},
    {"kind": "panel", "name": "hiddenPanel", "rect": [500, 100, 200, 200], "background": "#d64545", "shown": false},
    {"kind": "label", "name": "title", "rect": [100, 400, 400, 60], "text": "Kestrelmark", "size": 40, "align": "left"},
    {"kind": "label", "name": "centred", "rect": [600, 400, 400, 60], "text": "11", "size": 48},
    {"kind": "button", "name": "go", "rect": [100, 500, 240, 96], "background": "#2fa66a", "radius": 12, "text": "GO",
     "size": 32, "outline": "#ff8a1f", "outlineWidth": 6},
    {"kind": "button", "name": "locked", "rect": [400, 500, 240, 96], "background": "#2fa66a", "text": "NO",
     "interactable": false},
    {"kind": "image", "name": "markOn", "rect": [700, 500, 64, 64], "shape": "dot", "color": "#ff8a1f"},
    {"kind": "image", "name": "markOff", "rect": [800, 500, 64, 64], "shape": "dot", "color": "#ff00ff", "enabled": false},
    {"kind": "input", "name": "name", "rect": [900, 100, 300, 80], "background": "#16263d", "placeholder": "Name",
     "size": 28, "align": "left"},
    {"kind": "panel", "name": "scaled", "rect": [900, 300, 200, 100], "background": "#00ff00", "scale": [0.5, 0.5, 1]}
  ]}})";

const Color page{0x0e, 0x1a, 0x2b, 255};

Color at(const RgbImage& img, int x, int y) {
    const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
    return {p[0], p[1], p[2], 255};
}

int distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

struct Ink {
    int count = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    int brightest = 0;
};

// Pixels within the rect that stand out from the colour behind them.
Ink inkIn(const RgbImage& img, engine::Rect r, Color behind) {
    Ink ink;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h) && y < img.height; ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w) && x < img.width; ++x) {
            Color c = at(img, x, y);
            if (distance(c, behind) < 60) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            ink.brightest = std::max(ink.brightest, (c.r + c.g + c.b) / 3);
        }
    return ink;
}

int countColour(const RgbImage& img, Color c, int tolerance = 6) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += distance(at(img, x, y), c) <= tolerance;
    return n;
}

class SdlRendererTest : public ::testing::Test {
protected:
    void open(engine::Size size) {
        ASSERT_NE(desktop_testing::testFonts(), nullptr);
        auto made = desktop::SdlRenderer::offscreen(size, *desktop_testing::testFonts());
        ASSERT_TRUE(made.ok()) << made.error().message;
        renderer = std::move(made.value());
        world.runtime->setRenderer(renderer.get());
        engine::Status loaded = world.runtime->loadSceneFromText("Look", sceneJson, "Look.json");
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    }
    void SetUp() override { open({1280, 720}); }

    RgbImage draw() {
        world.runtime->damageWhole();
        world.runtime->runFrame(10'000);
        return renderer->readScreen();
    }

    testing_support::World world{KESTRELMARK_FIXTURES_DIR};
    std::unique_ptr<desktop::SdlRenderer> renderer;
};

TEST_F(SdlRendererTest, ThePictureHasTheScreensSize) {
    RgbImage img = draw();
    EXPECT_EQ(img.width, 1280);
    EXPECT_EQ(img.height, 720);
    EXPECT_EQ(renderer->screenSize().width, 1280);
    EXPECT_EQ(at(img, 5, 5), page);
}

TEST_F(SdlRendererTest, APanelFillsItsRectWithRoundedCorners) {
    RgbImage img = draw();
    Color blue{0x1d, 0x5f, 0xa8, 255};
    EXPECT_EQ(at(img, 250, 200), blue);
    EXPECT_EQ(at(img, 130, 100), blue);  // on the top edge, past the corner
    EXPECT_EQ(at(img, 100, 100), page);  // the very corner is cut away
    EXPECT_EQ(at(img, 399, 299), page);
    EXPECT_EQ(at(img, 99, 200), page);  // just outside
    EXPECT_EQ(at(img, 400, 200), page);
}

TEST_F(SdlRendererTest, AHiddenPanelIsAbsentUntilShown) {
    Color red{0xd6, 0x45, 0x45, 255};
    EXPECT_EQ(countColour(draw(), red), 0);
    world.el("hiddenPanel").show();
    EXPECT_EQ(countColour(draw(), red), 200 * 200);
}

TEST_F(SdlRendererTest, ALabelsTextIsInItsRectAndNowhereElse) {
    RgbImage img = draw();
    Ink ink = inkIn(img, {100, 400, 400, 60}, page);
    EXPECT_GT(ink.count, 400);
    EXPECT_GE(ink.minX, 100);
    EXPECT_LE(ink.minX, 106);  // left aligned
    EXPECT_GT(ink.brightest, 240);
    // Around the two labels the page is bare.
    EXPECT_EQ(inkIn(img, {100, 320, 790, 78}, page).count, 0);
    EXPECT_EQ(inkIn(img, {100, 462, 1100, 36}, page).count, 0);

    world.el("title").setText("");
    EXPECT_EQ(inkIn(draw(), {100, 400, 400, 60}, page).count, 0);
}

TEST_F(SdlRendererTest, ACentredLabelIsCentredInItsRect) {
    Ink ink = inkIn(draw(), {600, 400, 400, 60}, page);
    ASSERT_GT(ink.count, 100);
    EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 800, 3);
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 430, 4);
}

TEST_F(SdlRendererTest, DifferentTextsLeaveDifferentInk) {
    world.el("centred").setText("11");
    Ink eleven = inkIn(draw(), {600, 400, 400, 60}, page);
    world.el("centred").setText("8");
    Ink eight = inkIn(draw(), {600, 400, 400, 60}, page);
    EXPECT_NE(eleven.count, eight.count);
    EXPECT_GT(eleven.maxX - eleven.minX, eight.maxX - eight.minX);
}

TEST_F(SdlRendererTest, AButtonShowsItsOutlineColourAndCaption) {
    RgbImage img = draw();
    Color orange{0xff, 0x8a, 0x1f, 255}, green{0x2f, 0xa6, 0x6a, 255};
    EXPECT_EQ(at(img, 102, 548), orange);  // its left edge
    EXPECT_EQ(at(img, 338, 548), orange);  // its right edge
    EXPECT_EQ(at(img, 120, 520), green);
    EXPECT_GT(inkIn(img, {180, 510, 80, 76}, green).brightest, 240);  // "GO" in white
}

TEST_F(SdlRendererTest, APressedButtonIsDarker) {
    Color before = at(draw(), 120, 520);
    renderer->setPressed(&world.el("go"));
    Color pressed = at(draw(), 120, 520);
    EXPECT_LT(pressed.g, before.g);
    EXPECT_LT(pressed.r + pressed.g + pressed.b, before.r + before.g + before.b);
    renderer->setPressed(nullptr);
    EXPECT_EQ(at(draw(), 120, 520), before);
}

TEST_F(SdlRendererTest, AButtonThatCannotBePressedIsFaded) {
    RgbImage img = draw();
    Color live = at(img, 120, 520), locked = at(img, 420, 520);
    EXPECT_LT(distance(locked, page), distance(live, page));
    EXPECT_GT(distance(locked, page), 20);
    world.el("locked").setInteractable(true);
    EXPECT_EQ(at(draw(), 420, 520), live);
}

TEST_F(SdlRendererTest, AButtonHeldByItsTapIsDrawnPressedUntilLetGo) {
    Color before = at(draw(), 120, 520);
    world.el("go").hold();
    Color held = at(draw(), 120, 520);
    EXPECT_LT(held.r + held.g + held.b, before.r + before.g + before.b);
    world.el("go").letGo();
    EXPECT_EQ(at(draw(), 120, 520), before);
}

// The chosen one of a choice cannot be pressed again, yet it is drawn as chosen: in its full
// colours and pressed in, not faded as a button that does nothing.
TEST_F(SdlRendererTest, TheChosenOneOfAChoiceIsDrawnPressedInNotFaded) {
    world.el("locked").setInteractable(true);
    world.el("locked").setBackground(Color{0xff, 0x8a, 0x1f, 255});
    Color available = at(draw(), 420, 520);
    renderer->setPressed(&world.el("locked"));
    Color pressed = at(draw(), 420, 520);
    renderer->setPressed(nullptr);
    world.el("locked").setInteractable(false);
    Color faded = at(draw(), 420, 520);
    world.el("locked").setNotInteractableLook(engine::NotInteractableLook::Chosen);
    Color chosen = at(draw(), 420, 520);
    EXPECT_EQ(chosen, pressed);
    EXPECT_NE(chosen, available);
    EXPECT_GT(distance(chosen, page), distance(faded, page));
    // Its caption keeps its full colour too.
    EXPECT_GT(inkIn(draw(), {480, 510, 120, 76}, chosen).brightest, 240);
}

TEST_F(SdlRendererTest, ASelectionMarkIsDrawnOnlyWhileEnabled) {
    RgbImage img = draw();
    EXPECT_EQ(at(img, 732, 532), (Color{0xff, 0x8a, 0x1f, 255}));
    Color magenta{0xff, 0x00, 0xff, 255};
    EXPECT_EQ(countColour(img, magenta), 0);
    world.el("markOff").setMarkDrawn(true);
    EXPECT_GT(countColour(draw(), magenta), 2000);
    world.el("markOn").setMarkDrawn(false);
    EXPECT_EQ(at(draw(), 732, 532), page);
}

TEST_F(SdlRendererTest, ATextInputShowsItsPlaceholderFadedThenItsTextAndACaretWhileFocused) {
    Color field{0x16, 0x26, 0x3d, 255};
    engine::Rect box{900, 100, 300, 80};
    Ink placeholder = inkIn(draw(), box, field);
    EXPECT_GT(placeholder.count, 50);
    EXPECT_LT(placeholder.brightest, 200);
    EXPECT_GE(placeholder.minX, 914);

    world.el("name").setText("Zo\xc3\xab");
    Ink typed = inkIn(draw(), box, field);
    EXPECT_GT(typed.brightest, 240);
    int caretFree = countColour(draw(), {255, 255, 255, 255}, 0);

    renderer->setFocusedInput(&world.el("name"));
    RgbImage focused = draw();
    // A caret after the text, and the field's edge in the accent colour.
    EXPECT_GT(countColour(focused, {255, 255, 255, 255}, 0), caretFree + 60);
    EXPECT_EQ(at(focused, 901, 140), (Color{0xff, 0x8a, 0x1f, 255}));
}

TEST_F(SdlRendererTest, AnElementsScaleShrinksItAboutItsCentre) {
    RgbImage img = draw();
    Color green{0, 255, 0, 255};
    EXPECT_EQ(at(img, 1000, 350), green);
    EXPECT_EQ(at(img, 951, 326), green);
    EXPECT_EQ(at(img, 910, 310), page);
    EXPECT_EQ(countColour(img, green, 0), 100 * 50);
}

TEST_F(SdlRendererTest, TextIsDrawnAtTheScreensOwnResolution) {
    Ink small = inkIn(draw(), {600, 400, 400, 60}, page);
    open({2560, 1440});
    Ink large = inkIn(draw(), {1200, 800, 800, 120}, page);
    // Twice the size in each direction: four times the ink, not a blurred copy.
    EXPECT_NEAR(static_cast<double>(large.maxY - large.minY), 2.0 * (small.maxY - small.minY), 3);
    EXPECT_NEAR(static_cast<double>(large.count) / small.count, 4.0, 0.6);
}

TEST_F(SdlRendererTest, AWindowOfAnotherShapeIsLetterboxed) {
    open({1280, 1000});
    RgbImage img = draw();
    Color bars = at(img, 640, 10);
    EXPECT_LT(bars.r + bars.g + bars.b, page.r + page.g + page.b);  // darker than the page
    EXPECT_EQ(at(img, 640, 985), bars);
    EXPECT_EQ(at(img, 5, 145), page);  // the canvas starts 140 pixels down
    EXPECT_EQ(at(img, 250, 340), (Color{0x1d, 0x5f, 0xa8, 255}));
}

class RedSquare final : public desktop::Overlay {
public:
    RedSquare() : root_(shared::build::root("red", {0, 0, 0, 0})) {
        shared::build::panel(*root_, {600, 300, 80, 80}, {255, 0, 0, 255}, 0);
    }
    const engine::Element* overlayRoot() const override { return up ? root_.get() : nullptr; }
    bool up = false;

private:
    std::unique_ptr<engine::Element> root_;
};

TEST_F(SdlRendererTest, AnOverlayIsDrawnOverTheSceneWhileItIsUp) {
    RedSquare overlay;
    renderer->addOverlay(&overlay);
    EXPECT_EQ(countColour(draw(), {255, 0, 0, 255}, 0), 0);
    overlay.up = true;
    EXPECT_EQ(countColour(draw(), {255, 0, 0, 255}, 0), 80 * 80);
}

TEST_F(SdlRendererTest, UnchangedTextsAreNotRenderedAgain) {
    draw();
    std::uint64_t renders = renderer->textCache().renderCount();
    draw();
    draw();
    EXPECT_EQ(renderer->textCache().renderCount(), renders);
}

TEST_F(SdlRendererTest, ATextTooWideForItsBoxIsMadeSmallerToFit) {
    world.el("title").setText("A very long name that does not fit at all in its box");
    Ink ink = inkIn(draw(), {0, 380, 590, 100}, page);
    EXPECT_GT(ink.count, 300);
    EXPECT_GE(ink.minX, 100);
    EXPECT_LE(ink.maxX, 500);
    EXPECT_GE(ink.minY, 394);  // within the box, give or take the line's own margins
    EXPECT_LE(ink.maxY, 466);
}

}  // namespace

namespace {

// What an element covers reaches as far as what it draws, and no further than its parts.
TEST_F(SdlRendererTest, CoverageReachesAsFarAsWhatIsDrawn) {
    draw();
    // A caption too tall for its box spills over it, and its coverage with it.
    world.el("title").setRect({100, 400, 400, 10});
    engine::Rect title = renderer->coverage(world.el("title"));
    EXPECT_LT(title.y, 400);
    EXPECT_GT(title.y + title.h, 410);
    EXPECT_GE(title.x, 100);
    // Nothing drawn, nothing covered.
    EXPECT_TRUE(renderer->coverage(world.el("markOff")).empty());
    world.el("title").setText("");
    EXPECT_TRUE(renderer->coverage(world.el("title")).empty());
    // A scaled panel covers its scaled box.
    EXPECT_EQ(renderer->coverage(world.el("scaled")), (engine::Rect{950, 325, 100, 50}));
    // The page's background colours the bars too.
    open({1280, 1000});
    draw();
    engine::Rect page = renderer->coverage(world.runtime->scene()->root());
    EXPECT_LT(page.y, -100);
    EXPECT_GT(page.y + page.h, 820);
}

TEST_F(SdlRendererTest, ADamagedRegionIsAllThatIsDrawnAgain) {
    RgbImage before = draw();
    world.el("title").setText("Changed");
    world.el("centred").setText("99");
    engine::DamageRegion onlyTitle;
    onlyTitle.add({100, 400, 400, 60});
    world.runtime->runFrame(10'000);  // the runtime draws both; the renderer is then told about one
    world.el("title").setText("Kestrelmark");
    world.el("centred").setText("11");
    renderer->draw({world.runtime->scene(), &world.runtime->survivors()}, onlyTitle);
    RgbImage after = renderer->readScreen();
    // The title is back as it was; the label beside it still shows the change.
    EXPECT_EQ(inkIn(after, {100, 400, 400, 60}, page).count, inkIn(before, {100, 400, 400, 60}, page).count);
    EXPECT_NE(inkIn(after, {600, 400, 400, 60}, page).count, inkIn(before, {600, 400, 400, 60}, page).count);
}

}  // namespace

namespace {

TEST_F(SdlRendererTest, ANameOf100KBIsDrawnInsideItsBoxAndStaysWhole) {
    std::string name;
    while (name.size() < 100'000) name += "Zo\xc3\xab Marie-Claire ";
    world.el("title").setText(name);
    RgbImage img = draw();
    Ink ink = inkIn(img, {0, 380, 590, 100}, page);
    EXPECT_GT(ink.count, 300);
    EXPECT_GE(ink.minX, 100);
    EXPECT_LE(ink.maxX, 500);
    EXPECT_EQ(world.el("title").text(), name);
    engine::Rect covered = renderer->coverage(world.el("title"));
    EXPECT_LE(covered.x + covered.w, 500);
}

}  // namespace

namespace {

// The column of the most ink within the ink's own box: a tall stroke stands there.
int tallestColumn(const RgbImage& img, const Ink& ink, Color behind) {
    int best = -1, most = -1;
    for (int x = ink.minX; x <= ink.maxX; ++x) {
        int count = 0;
        for (int y = ink.minY; y <= ink.maxY; ++y) count += distance(at(img, x, y), behind) >= 60;
        if (count > most) {
            most = count;
            best = x;
        }
    }
    return best;
}

// Names in a joining script are shaped: an Arabic name's letters joined, as it is written, take
// less room than the same letters kept apart (a zero-width non-joiner between each, which
// DejaVu Sans draws as nothing); and a right-to-left name is written from the right.
TEST_F(SdlRendererTest, AnArabicNameIsDrawnJoinedAndFromTheRight) {
#define ZWNJ "\xe2\x80\x8c"
    struct Name {
        const char* what;
        const char* joined;
        const char* apart;
    };
    for (const Name& name : {
             Name{"Said", "\xd8\xb3\xd8\xb9\xd9\x8a\xd8\xaf",
                  "\xd8\xb3" ZWNJ "\xd8\xb9" ZWNJ "\xd9\x8a" ZWNJ "\xd8\xaf"},
             Name{"Nabil", "\xd9\x86\xd8\xa8\xd9\x8a\xd9\x84",
                  "\xd9\x86" ZWNJ "\xd8\xa8" ZWNJ "\xd9\x8a" ZWNJ "\xd9\x84"},
             Name{"Ali", "\xd8\xb9\xd9\x84\xd9\x8a", "\xd8\xb9" ZWNJ "\xd9\x84" ZWNJ "\xd9\x8a"},
             Name{"Ali between Latin", "ANN - \xd8\xb9\xd9\x84\xd9\x8a - BOB",
                  "ANN - \xd8\xb9" ZWNJ "\xd9\x84" ZWNJ "\xd9\x8a - BOB"},
         }) {
        world.el("title").setText(name.joined);
        Ink joined = inkIn(draw(), {100, 400, 400, 60}, page);
        world.el("title").setText(name.apart);
        Ink apart = inkIn(draw(), {100, 400, 400, 60}, page);
        ASSERT_GT(joined.count, 100) << name.what;
        EXPECT_LT(joined.maxX - joined.minX, apart.maxX - apart.minX - 4) << name.what;
    }
#undef ZWNJ
    // Alef then beh: the alef, a tall stroke, stands right of the wide, low beh.
    world.el("title").setText("\xd8\xa7\xd8\xa8");
    RgbImage img = draw();
    Ink ink = inkIn(img, {100, 400, 400, 60}, page);
    ASSERT_GT(ink.count, 50);
    EXPECT_GT(tallestColumn(img, ink, page), (ink.minX + ink.maxX) / 2);
}

}  // namespace
