#pragma once

// PNG encoding and decoding of 8-bit RGB pictures with libpng (SDL2_image would map the TIFF,
// JPEG and WebP libraries too, for PNG alone).
// Implements: encode to bytes, save to a file, decode a file (for tests and checks).
// Does not: keep alpha; every picture is red, green and blue only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/Result.h"

namespace desktop {

engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image);
engine::Status savePng(const engine::RgbImage& image, const std::string& path);

struct DecodedPng {
    engine::RgbImage image;
    bool hasAlpha = false;
};
engine::Result<DecodedPng> loadPng(const std::string& path);

}  // namespace desktop
