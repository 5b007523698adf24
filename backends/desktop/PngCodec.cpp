#include "backends/desktop/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>

namespace desktop {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void noFlush(png_structp) {}

// libpng's errors end in a longjmp back into the function that set it; the message is kept.
void keepError(png_structp png, png_const_charp message) {
    auto* kept = static_cast<std::string*>(png_get_error_ptr(png));
    if (kept) *kept = message ? message : "";
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The calls that libpng may leave by its longjmp, each in a function of its own with no C++
// object that the jump would skip.
bool writeRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// Whatever the file holds, 8-bit red, green and blue come out: alpha is dropped.
bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, bool* alpha) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    *alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

std::string failure(const std::string& error) { return error.empty() ? std::string("out of memory") : error; }

}  // namespace

// 8-bit RGB with libpng's defaults (the filters and the compression it chooses), so that the
// same picture always gives the same bytes.
engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) return engine::Error{"cannot encode an empty picture"};
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keepError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, &info);
        return engine::Error{"PNG encoding failed: out of memory"};
    }
    std::vector<std::uint8_t> bytes;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data() + y * static_cast<std::size_t>(image.width) * 3);
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    const bool written = writeRows(png, info, static_cast<png_uint_32>(image.width),
                                   static_cast<png_uint_32>(image.height), rows.data());
    png_destroy_write_struct(&png, &info);
    if (!written) return engine::Error{"PNG encoding failed: " + failure(error)};
    return bytes;
}

engine::Status savePng(const engine::RgbImage& image, const std::string& path) {
    auto bytes = encodePng(image);
    if (!bytes) return bytes.error();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.value().data()),
              static_cast<std::streamsize>(bytes.value().size()));
    if (!out) return engine::Error{"cannot write " + path};
    return engine::success();
}

engine::Result<DecodedPng> loadPng(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return engine::Error{path + ": cannot be opened"};
    std::string error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, keepError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    DecodedPng out;
    png_uint_32 width = 0, height = 0;
    bool read = info != nullptr;
    if (read) {
        png_init_io(png, file);
        read = readHeader(png, info, &width, &height, &out.hasAlpha);
    }
    if (read) {
        out.image = engine::RgbImage(static_cast<int>(width), static_cast<int>(height));
        std::vector<png_bytep> rows(height);
        for (std::size_t y = 0; y < rows.size(); ++y)
            rows[y] = out.image.pixels.data() + y * static_cast<std::size_t>(width) * 3;
        read = readRows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!read) return engine::Error{path + ": " + failure(error)};
    return out;
}

}  // namespace desktop
