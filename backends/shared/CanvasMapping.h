#pragma once

// How the 1280 x 720 canvas sits in a window: scaled uniformly to the largest size that fits
// the window's pixels, centred, with bars on the two sides that are left over (letterboxing).
// Implements: canvas to pixel rects (snapped to whole pixels so that neighbours meet without
// gaps), window points to canvas points (high-density screens have more pixels than points).
// Does not: rotate, or crop the canvas to fill the window.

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
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class CanvasMapping {
public:
    CanvasMapping() = default;
    // `pixels`: the drawable's size; `points`: the window's size in the units of mouse events.
    CanvasMapping(engine::Size pixels, engine::Size points) : pixels_(pixels), points_(points) {
        scale_ = std::min(pixels.width / engine::canvasWidth, pixels.height / engine::canvasHeight);
        if (scale_ <= 0) scale_ = 1;
        offsetX_ = std::round((pixels.width - engine::canvasWidth * scale_) / 2);
        offsetY_ = std::round((pixels.height - engine::canvasHeight * scale_) / 2);
    }

    engine::Size pixels() const { return pixels_; }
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
    PixelRect canvasPixels() const { return toPixels({0, 0, engine::canvasWidth, engine::canvasHeight}); }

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

    // The reverse, for placing an input method's window under a text input.
    PixelRect canvasToWindow(const engine::Rect& canvas) const {
        PixelRect p = toPixels(canvas);
        float kx = pixels_.width > 0 ? static_cast<float>(points_.width) / pixels_.width : 1;
        float ky = pixels_.height > 0 ? static_cast<float>(points_.height) / pixels_.height : 1;
        return {static_cast<int>(p.x * kx), static_cast<int>(p.y * ky), static_cast<int>(p.w * kx),
                static_cast<int>(p.h * ky)};
    }

private:
    engine::Size pixels_{static_cast<int>(engine::canvasWidth), static_cast<int>(engine::canvasHeight)};
    engine::Size points_{static_cast<int>(engine::canvasWidth), static_cast<int>(engine::canvasHeight)};
    float scale_ = 1;
    float offsetX_ = 0;
    float offsetY_ = 0;
};

}  // namespace shared
