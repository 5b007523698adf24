#include <gtest/gtest.h>

#include "backends/shared/CanvasMapping.h"

namespace {

using shared::CanvasMapping;
using shared::PixelRect;

struct Case {
    const char* name;
    engine::Size pixels;
    engine::Size points;
    engine::CanvasShape shape;  // the canvas the window's shape asks for
    float scale;
    PixelRect canvas;  // where the whole canvas lands
};

class CanvasMappingTest : public ::testing::TestWithParam<Case> {};

TEST_P(CanvasMappingTest, TakesTheWindowsShapeScalesUniformlyAndCentres) {
    const Case& c = GetParam();
    CanvasMapping m(c.pixels, c.points);
    EXPECT_FLOAT_EQ(m.shape().width, c.shape.width);
    EXPECT_FLOAT_EQ(m.shape().height, c.shape.height);
    EXPECT_EQ(m.layout(), engine::layoutFor(c.shape));
    EXPECT_FLOAT_EQ(m.scale(), c.scale);
    EXPECT_EQ(m.canvasPixels(), c.canvas);
}

TEST_P(CanvasMappingTest, WindowPointsMapBackToTheCanvas) {
    const Case& c = GetParam();
    CanvasMapping m(c.pixels, c.points);
    // The window point over the canvas's centre and over its top left corner.
    float kx = static_cast<float>(c.points.width) / c.pixels.width;
    float ky = static_cast<float>(c.points.height) / c.pixels.height;
    engine::Point centre =
        m.windowToCanvas((c.canvas.x + c.canvas.w / 2.0f) * kx, (c.canvas.y + c.canvas.h / 2.0f) * ky);
    EXPECT_NEAR(centre.x, c.shape.width / 2, 1);
    EXPECT_NEAR(centre.y, c.shape.height / 2, 1);
    engine::Point corner = m.windowToCanvas(c.canvas.x * kx, c.canvas.y * ky);
    EXPECT_NEAR(corner.x, 0, 1);
    EXPECT_NEAR(corner.y, 0, 1);
}

// A phone of 412 x 915 CSS pixels at 2.6 device pixels each, and the same turned.
constexpr engine::Size uprightPhone{1071, 2379};
constexpr engine::Size turnedPhone{2379, 1071};

INSTANTIATE_TEST_SUITE_P(
    Windows, CanvasMappingTest,
    ::testing::Values(
        Case{"Exact", {1280, 720}, {1280, 720}, {1280, 720}, 1.0f, {0, 0, 1280, 720}},
        Case{"Larger", {1920, 1080}, {1920, 1080}, {1280, 720}, 1.5f, {0, 0, 1920, 1080}},
        Case{"ShorterThan16To9BarsAboveAndBelow",
             {1280, 1000},
             {1280, 1000},
             {1280, 720},
             1.0f,
             {0, 140, 1280, 720}},
        Case{"WideWindowFilled", {1600, 720}, {1600, 720}, {1600, 720}, 1.0f, {0, 0, 1600, 720}},
        Case{"LongerThan22To9BarsAtTheSides",
             {2000, 720},
             {2000, 720},
             {1760, 720},
             1.0f,
             {120, 0, 1760, 720}},
        Case{"TurnedPhoneFilled",
             turnedPhone,
             {915, 412},
             {720 * 2379 / 1071.0f, 720},
             1071 / 720.0f,
             {0, 0, 2379, 1071}},
        Case{"UprightPhoneFilled",
             uprightPhone,
             {412, 915},
             {720, 720 * 2379 / 1071.0f},
             1071 / 720.0f,
             {0, 0, 1071, 2379}},
        Case{"Upright9To16", {720, 1280}, {720, 1280}, {720, 1280}, 1.0f, {0, 0, 720, 1280}},
        Case{"Upright9To22", {900, 2200}, {900, 2200}, {720, 1760}, 1.25f, {0, 0, 900, 2200}},
        Case{"UprightLongerThan9To22BarsAboveAndBelow",
             {720, 2000},
             {720, 2000},
             {720, 1760},
             1.0f,
             {0, 120, 720, 1760}},
        Case{"UprightWiderThan9To16BarsAtTheSides",
             {900, 1280},
             {900, 1280},
             {720, 1280},
             1.0f,
             {90, 0, 720, 1280}},
        Case{"Small", {640, 480}, {640, 480}, {1280, 720}, 0.5f, {0, 60, 640, 360}},
        Case{"HighDensityTwoPixelsAPoint", {2560, 1440}, {1280, 720}, {1280, 720}, 2.0f, {0, 0, 2560, 1440}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasMapping, NeighbouringRectsMeetWithoutAGapAtAnyScale) {
    CanvasMapping m({1000, 563}, {1000, 563});
    for (float x = 0; x < 1200; x += 37.5f) {
        PixelRect left = m.toPixels({x, 10, 37.5f, 20});
        PixelRect right = m.toPixels({x + 37.5f, 10, 37.5f, 20});
        EXPECT_EQ(left.x + left.w, right.x) << "at " << x;
    }
}

TEST(CanvasMapping, ATapOnABarLandsOutsideTheCanvas) {
    CanvasMapping m({1280, 1000}, {1280, 1000});
    engine::Point p = m.windowToCanvas(640, 50);
    EXPECT_LT(p.y, 0);
}

TEST(CanvasMapping, TouchesGivenAsSharesOfTheWindow) {
    CanvasMapping m({2560, 1440}, {1280, 720});
    engine::Point p = m.normalisedToCanvas(0.25f, 0.5f);
    EXPECT_FLOAT_EQ(p.x, 320);
    EXPECT_FLOAT_EQ(p.y, 360);
}

TEST(CanvasMapping, CanvasRectsBackToWindowPointsForTheInputMethod) {
    CanvasMapping m({2560, 1440}, {1280, 720});
    EXPECT_EQ(m.canvasToWindow({100, 200, 300, 80}), (PixelRect{100, 200, 300, 80}));
    // A phone 360 points wide at 2.6 pixels a point: 96 units are 48 points, whatever the pixels
    // the rect's edges fall on.
    CanvasMapping phone({936, 2080}, {360, 800});
    for (float y : {0.0f, 7.3f, 640.5f, 1000.1f}) EXPECT_EQ(phone.canvasToWindow({13, y, 96, 96}).h, 48) << y;
}

}  // namespace
