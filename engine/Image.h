#pragma once

// A picture in memory, 8-bit RGB, as a renderer reads the screen back and PNG encoding takes it.
// No drawing and no file format here.

#include <cstdint>
#include <vector>

namespace engine {

// A picture of 8-bit red, green and blue samples, rows top to bottom, no alpha.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}
};

}  // namespace engine
