#include "backends/shared/ShapeMasks.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace shared {

namespace {

// Coverage of a pixel whose centre lies `inside` pixels inside an edge (negative: outside).
float edgeCoverage(float inside) { return std::clamp(inside + 0.5f, 0.0f, 1.0f); }

// Fills a mask from a function giving each pixel centre's coverage in 0..1.
Mask fill(int width, int height, const std::function<float(float, float)>& coverageAt) {
    Mask m;
    m.width = std::max(width, 0);
    m.height = std::max(height, 0);
    m.coverage.resize(static_cast<std::size_t>(m.width) * m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            float c = coverageAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            m.coverage[static_cast<std::size_t>(y) * m.width + x] =
                static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
        }
    return m;
}

// Coverage of a disc (stroke <= 0) or a ring of width `stroke` inside the disc's edge.
float circleCoverage(float distance, float radius, float stroke) {
    float outer = edgeCoverage(radius - distance);
    if (stroke <= 0 || stroke >= radius) return outer;
    return outer * edgeCoverage(distance - (radius - stroke));
}

float distanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

Mask circleMask(int radius, float stroke) {
    float r = static_cast<float>(radius);
    return fill(2 * radius, 2 * radius,
                [&](float x, float y) { return circleCoverage(std::hypot(x - r, y - r), r, stroke); });
}

Mask markMask(const std::string& shape, int width, int height) {
    float side = static_cast<float>(std::min(width, height));
    float cx = width / 2.0f, cy = height / 2.0f;
    if (shape == "dot" || shape == "ring") {
        float radius = side / 2;
        float stroke = shape == "ring" ? std::max(2.0f, side * 0.14f) : 0.0f;
        return fill(width, height, [&](float x, float y) {
            return circleCoverage(std::hypot(x - cx, y - cy), radius, stroke);
        });
    }
    // A tick drawn as two strokes with round ends, inside the centred square.
    float ox = cx - side / 2, oy = cy - side / 2;
    float ax = ox + side * 0.18f, ay = oy + side * 0.54f;
    float bx = ox + side * 0.41f, by = oy + side * 0.76f;
    float qx = ox + side * 0.84f, qy = oy + side * 0.27f;
    float halfStroke = std::max(1.0f, side * 0.065f);
    return fill(width, height, [&](float x, float y) {
        float d = std::min(distanceToSegment(x, y, ax, ay, bx, by), distanceToSegment(x, y, bx, by, qx, qy));
        return edgeCoverage(halfStroke - d);
    });
}

}  // namespace shared
