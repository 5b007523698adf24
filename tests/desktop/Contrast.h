#pragma once

// Colour contrast as the web's accessibility guidelines (WCAG 2) measure it, for the tests of
// the scenes' look.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Geometry.h"

namespace desktop_testing {

// The contrast ratio of two opaque colours, from 1 to 21.
inline double contrast(engine::Color x, engine::Color y) {
    auto luminance = [](engine::Color c) {
        auto lin = [](std::uint8_t v) {
            double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    double a = luminance(x), b = luminance(y);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A colour as it shows over an opaque one.
inline engine::Color over(engine::Color top, engine::Color under) {
    double a = top.a / 255.0;
    auto mix = [a](std::uint8_t t, std::uint8_t u) {
        return static_cast<std::uint8_t>(std::lround(t * a + u * (1 - a)));
    };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255};
}

}  // namespace desktop_testing
