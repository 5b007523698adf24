#pragma once

// The engine's value types: colour, point, rect, scale, size and placement, and the canvas every
// scene is laid out on (1280 x 720 units, wide or tall). Plain values: nothing here knows a
// screen's pixels; mapping the canvas to them is a backend's.

#include <cstdint>

namespace engine {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
    float x = 0;
    float y = 0;
};

struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Point centre() const { return {x + w / 2, y + h / 2}; }
    bool empty() const { return !(w > 0 && h > 0); }
    float area() const { return empty() ? 0 : w * h; }
    // Whether the two share some of their area (an empty rect meets nothing).
    bool meets(const Rect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool covers(const Rect& o) const {
        return o.empty() || (x <= o.x && y <= o.y && x + w >= o.x + o.w && y + h >= o.y + o.h);
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rect holding both; an empty rect adds nothing.
inline Rect united(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    float x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
    float x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
    float y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
    return {x0, y0, x1 - x0, y1 - y0};
}

struct Vec3 {
    float x = 1;
    float y = 1;
    float z = 1;

    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// How a box maps to the canvas: where its origin lands and how much its units are scaled.
// Each level of the tree offsets its child by the child's rect and scales it about the
// child's own centre; composing that from the root down places any element.
struct Placement {
    float x = 0;
    float y = 0;
    float sx = 1;
    float sy = 1;

    Placement child(const Rect& rect, const Vec3& scale) const {
        return {x + sx * (rect.x + rect.w / 2 * (1 - scale.x)),
                y + sy * (rect.y + rect.h / 2 * (1 - scale.y)), sx * scale.x, sy * scale.y};
    }
    // The canvas rect of the box whose placement this is.
    Rect box(const Rect& rect) const { return {x, y, rect.w * sx, rect.h * sy}; }
};

struct Size {
    int width = 0;
    int height = 0;
};

// The canvas every scene is laid out on; backends scale it uniformly to the screen.
inline constexpr float canvasWidth = 1280;
inline constexpr float canvasHeight = 720;
// How far the canvas grows along its long side to take a long screen's shape: 22 : 9.
inline constexpr float longestCanvasSide = 1760;

// The canvas's two shapes: wide on a landscape screen, tall (720 x 1280) on a portrait one.
// Every element has its rect, size, radius, outline width, alignment and anchors for each; the
// scene files give the tall ones where they differ (an element's "tall" block).
enum class Layout { Wide, Tall };

struct CanvasShape {
    float width = canvasWidth;
    float height = canvasHeight;

    friend bool operator==(const CanvasShape&, const CanvasShape&) = default;
};

// The shape each layout is designed in.
constexpr CanvasShape canvasShape(Layout layout) {
    return layout == Layout::Tall ? CanvasShape{canvasHeight, canvasWidth}
                                  : CanvasShape{canvasWidth, canvasHeight};
}

// The layout for a screen of that size: tall when it is taller than wide.
constexpr Layout layoutFor(Size screen) { return screen.height > screen.width ? Layout::Tall : Layout::Wide; }
constexpr Layout layoutFor(CanvasShape canvas) {
    return canvas.height > canvas.width ? Layout::Tall : Layout::Wide;
}

// How much larger than its rect a box is placed, in canvas units.
struct Growth {
    float w = 0;
    float h = 0;

    friend bool operator==(const Growth&, const Growth&) = default;
};

// The canvas for a screen of that size: its layout's shape, grown along its long side (wider
// when wide, taller when tall) up to the screen's own shape, so that a long phone's screen is
// filled and nothing is stretched. A screen shorter than 16 : 9, or longer than 22 : 9, keeps
// bars at the sides that are left over.
inline CanvasShape canvasFor(Size screen) {
    Layout layout = layoutFor(screen);
    CanvasShape shape = canvasShape(layout);
    if (screen.width <= 0 || screen.height <= 0) return shape;
    auto grown = [](float designed, float shorter, float longSide, float shortSide) {
        float fitted = shorter * longSide / shortSide;
        return fitted < designed ? designed : fitted > longestCanvasSide ? longestCanvasSide : fitted;
    };
    const auto w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    if (layout == Layout::Tall)
        shape.height = grown(shape.height, shape.width, h, w);
    else
        shape.width = grown(shape.width, shape.height, w, h);
    return shape;
}

// How much a canvas is larger than its layout's designed shape.
constexpr Growth growthOf(CanvasShape canvas) {
    CanvasShape designed = canvasShape(layoutFor(canvas));
    return {canvas.width - designed.width, canvas.height - designed.height};
}

// Where an element's edges hold on to its parent as the parent grows: each the share of the
// parent's growth (0 to 1) that moves that edge. {0, 0, 0, 0} keeps the element where its
// rect puts it from the parent's top left; {0, 0, 1, 1} grows it with the parent; {1, 1, 1, 1}
// keeps it at the bottom right; {0.5, 0, 0.5, 0} keeps it centred across.
struct Anchors {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    friend bool operator==(const Anchors&, const Anchors&) = default;
};

inline constexpr Anchors fillAnchors{0, 0, 1, 1};

// The rect a parent grown by `growth` gives an element of that rect and those anchors.
constexpr Rect anchored(const Rect& rect, const Anchors& a, Growth growth) {
    return {rect.x + a.left * growth.w, rect.y + a.top * growth.h, rect.w + (a.right - a.left) * growth.w,
            rect.h + (a.bottom - a.top) * growth.h};
}

}  // namespace engine
