#pragma once

// Anti-aliased coverage masks for the shapes the renderer draws: a disc or a ring (whose
// quarters make rounded corners) and the selection marks (tick, dot, ring). Each is computed
// from the distance to the shape's edge, so edges are smooth at any size without
// supersampling. Pure: no SDL, one byte of coverage per pixel, rows top to bottom.

#include <cstdint>
#include <string>
#include <vector>

namespace shared {

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width * height, 0 (outside) to 255 (inside)

    std::uint8_t at(int x, int y) const { return coverage[static_cast<std::size_t>(y) * width + x]; }
};

// A disc of the given radius in a square of 2 * radius pixels; with `stroke` > 0, only a
// ring of that width inside its edge.
Mask circleMask(int radius, float stroke);

// A selection mark filling a w x h box: "tick", "dot" or "ring" (anything else is a tick).
Mask markMask(const std::string& shape, int width, int height);

}  // namespace shared
