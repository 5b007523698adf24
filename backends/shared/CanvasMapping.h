#pragma once

// How the canvas sits in a window: the canvas of the window's shape (engine::canvasFor: 720 units
// high on a wide window and from 1280 to 1760 wide, 720 wide on a tall one and from 1280 to 1760
// high), scaled uniformly to the largest size that fits the window's pixels, centred. A window
// from 16 : 9 to 22 : 9 (or 9 : 16 to 9 : 22) is filled; one of another shape has bars on the
// two sides that are left over (letterboxing).
// Implements: canvas to pixel rects (snapped to whole pixels so that neighbours meet without
// gaps), window points to canvas points (high-density screens have more pixels than points).
// Does not: rotate, stretch the canvas unevenly, or crop it to fill the window.

#include <algorithm>
#include <cmath>

#include "engine/Geometry.h"

namespace shared {

// A rect in whole pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool meets(const PixelRect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool covers(const PixelRect& o) const {
        return o.empty() || (x <= o.x && y <= o.y && x + w >= o.x + o.w && y + h >= o.y + o.h);
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels both share; empty when they do not meet.
inline PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return x1 > x0 && y1 > y0 ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

// The smallest rect holding both; an empty rect adds nothing.
inline PixelRect united(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

class CanvasMapping {
public:
    CanvasMapping() = default;
    // `pixels`: the drawable's size; `points`: the window's size in the units of mouse events.
    // The canvas takes the drawable's shape (engine::canvasFor), as the runtime lays the scenes
    // out.
    CanvasMapping(engine::Size pixels, engine::Size points)
        : pixels_(pixels),
          points_(points),
          shape_(engine::canvasFor(pixels)),
          layout_(engine::layoutFor(shape_)) {
        scale_ = std::min(pixels.width / shape_.width, pixels.height / shape_.height);
        if (scale_ <= 0) scale_ = 1;
        offsetX_ = std::round((pixels.width - shape_.width * scale_) / 2);
        offsetY_ = std::round((pixels.height - shape_.height * scale_) / 2);
    }

    engine::Size pixels() const { return pixels_; }
    engine::Layout layout() const { return layout_; }
    engine::CanvasShape shape() const { return shape_; }
    // Pixels per canvas unit.
    float scale() const { return scale_; }

    PixelRect toPixels(const engine::Rect& canvas) const {
        int x0 = static_cast<int>(std::lround(offsetX_ + canvas.x * scale_));
        int y0 = static_cast<int>(std::lround(offsetY_ + canvas.y * scale_));
        int x1 = static_cast<int>(std::lround(offsetX_ + (canvas.x + canvas.w) * scale_));
        int y1 = static_cast<int>(std::lround(offsetY_ + (canvas.y + canvas.h) * scale_));
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // The whole canvas in pixels (everything else is the bars).
    PixelRect canvasPixels() const { return toPixels({0, 0, shape_.width, shape_.height}); }

    // Every pixel that a canvas rect touches, and one more all round: what covers a damaged
    // rect whatever the rounding. Empty for an empty rect.
    PixelRect toPixelsAround(const engine::Rect& canvas) const {
        if (canvas.empty()) return {};
        int x0 = static_cast<int>(std::floor(offsetX_ + canvas.x * scale_)) - 1;
        int y0 = static_cast<int>(std::floor(offsetY_ + canvas.y * scale_)) - 1;
        int x1 = static_cast<int>(std::ceil(offsetX_ + (canvas.x + canvas.w) * scale_)) + 1;
        int y1 = static_cast<int>(std::ceil(offsetY_ + (canvas.y + canvas.h) * scale_)) + 1;
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // The canvas rect that a pixel rect covers exactly (it may lie in the bars).
    engine::Rect pixelsToCanvas(const PixelRect& px) const {
        engine::Point origin = pixelToCanvas(static_cast<float>(px.x), static_cast<float>(px.y));
        return {origin.x, origin.y, px.w / scale_, px.h / scale_};
    }

    engine::Point pixelToCanvas(float px, float py) const {
        return {(px - offsetX_) / scale_, (py - offsetY_) / scale_};
    }

    // A point in window units (mouse events) to the canvas.
    engine::Point windowToCanvas(float wx, float wy) const {
        float kx = points_.width > 0 ? static_cast<float>(pixels_.width) / points_.width : 1;
        float ky = points_.height > 0 ? static_cast<float>(pixels_.height) / points_.height : 1;
        return pixelToCanvas(wx * kx, wy * ky);
    }

    // A point given as shares of the window's width and height (touch events).
    engine::Point normalisedToCanvas(float nx, float ny) const {
        return pixelToCanvas(nx * pixels_.width, ny * pixels_.height);
    }

    // The reverse, for placing an input method's window under a text input: each edge at the
    // nearest window point, so that a rect of 48 points' worth of canvas is 48 points.
    PixelRect canvasToWindow(const engine::Rect& canvas) const {
        float kx = pixels_.width > 0 ? static_cast<float>(points_.width) / pixels_.width : 1;
        float ky = pixels_.height > 0 ? static_cast<float>(points_.height) / pixels_.height : 1;
        auto across = [&](float x) { return static_cast<int>(std::lround((offsetX_ + x * scale_) * kx)); };
        auto down = [&](float y) { return static_cast<int>(std::lround((offsetY_ + y * scale_) * ky)); };
        int x0 = across(canvas.x), y0 = down(canvas.y);
        return {x0, y0, across(canvas.x + canvas.w) - x0, down(canvas.y + canvas.h) - y0};
    }

private:
    engine::Size pixels_{static_cast<int>(engine::canvasWidth), static_cast<int>(engine::canvasHeight)};
    engine::Size points_{static_cast<int>(engine::canvasWidth), static_cast<int>(engine::canvasHeight)};
    engine::CanvasShape shape_;
    engine::Layout layout_ = engine::Layout::Wide;
    float scale_ = 1;
    float offsetX_ = 0;
    float offsetY_ = 0;
};

}  // namespace shared
