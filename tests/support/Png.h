#pragma once

// PNG files for the tests that run without a backend, on zlib alone: writes an RGB picture as
// a PNG, and reads back the PNGs that the app and the programs write (8-bit RGB or RGBA, not
// interlaced), checking every chunk's CRC. A reader for checks, not for the world's files:
// anything else is an error that says what.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/Result.h"

namespace testing_support {

namespace png_detail {

inline constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

inline void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void putChunk(std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, static_cast<std::uint32_t>(crc32(0, &out[typeAt], static_cast<uInt>(4 + data.size()))));
}

inline int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = p > a ? p - a : a - p;
    int pb = p > b ? p - b : b - p;
    int pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace png_detail

// The picture as a PNG file's bytes: 8-bit RGB, every row unfiltered.
inline engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) {
    using namespace png_detail;
    if (image.width <= 0 || image.height <= 0) return engine::Error{"an empty picture has no PNG"};
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.pixels.begin() + y * row, image.pixels.begin() + (y + 1) * row);
    }
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        return engine::Error{"zlib cannot compress the picture"};
    packed.resize(packedSize);

    std::vector<std::uint8_t> out(signature.begin(), signature.end());
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(image.width));
    putBigEndian(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

struct DecodedPng {
    engine::RgbImage image;
    bool hasAlpha = false;
};

// The picture in a PNG file, its alpha (if any) left out but noted.
inline engine::Result<DecodedPng> loadPng(const std::string& path) {
    using namespace png_detail;
    std::ifstream in(path, std::ios::binary);
    if (!in) return engine::Error{path + ": cannot be read"};
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    auto bad = [&path](const std::string& what) { return engine::Error{path + ": " + what}; };
    if (file.size() < signature.size() || !std::equal(signature.begin(), signature.end(), file.begin()))
        return bad("not a PNG file");

    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<std::uint8_t> packed;
    bool ended = false;
    for (std::size_t at = signature.size(); !ended;) {
        if (file.size() - at < 12) return bad("a chunk is cut short");
        const std::uint32_t length = bigEndian(&file[at]);
        if (file.size() - at - 12 < length) return bad("a chunk is cut short");
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const std::uint8_t* data = &file[at + 8];
        if (crc32(0, &file[at + 4], length + 4) != bigEndian(data + length)) return bad(type + ": wrong CRC");
        if (type == "IHDR") {
            if (length != 13) return bad("IHDR is not 13 bytes");
            width = bigEndian(data);
            height = bigEndian(data + 4);
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0)
                return bad("not 8-bit RGB or RGBA without interlacing");
            channels = data[9] == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!channels || width == 0 || height == 0 || width > 1 << 14 || height > 1 << 14)
        return bad("no IHDR, or a size out of range");

    const std::size_t stride = width * channels;
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return bad("the picture data does not inflate to its size");

    DecodedPng out{engine::RgbImage(static_cast<int>(width), static_cast<int>(height)), channels == 4};
    std::vector<std::uint8_t> previous(stride, 0), current(stride);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* line = &raw[y * (stride + 1) + 1];
        for (std::size_t x = 0; x < stride; ++x) {
            const int a = x >= static_cast<std::size_t>(channels) ? current[x - channels] : 0;
            const int b = previous[x];
            const int c = x >= static_cast<std::size_t>(channels) ? previous[x - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = paeth(a, b, c); break;
                default: return bad("row " + std::to_string(y) + " has an unknown filter");
            }
            current[x] = static_cast<std::uint8_t>(line[x] + predicted);
        }
        for (std::size_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) out.image.pixels[(y * width + x) * 3 + k] = current[x * channels + k];
        previous.swap(current);
    }
    return out;
}

}  // namespace testing_support
