#include "backends/desktop/PngCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>

namespace desktop {

namespace {

size_t writeToVector(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size * count);
    return count;
}

int closeVector(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

engine::Result<std::vector<std::uint8_t>> encodePng(const engine::RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) return engine::Error{"cannot encode an empty picture"};
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.pixels.data()), image.width,
                                           image.height, 24, image.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) return engine::Error{std::string("cannot wrap the picture: ") + SDL_GetError()};
    std::vector<std::uint8_t> bytes;
    SDL_RWops* rw = SDL_AllocRW();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->write = writeToVector;
    rw->close = closeVector;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0) return engine::Error{std::string("PNG encoding failed: ") + IMG_GetError()};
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
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return engine::Error{path + ": " + IMG_GetError()};
    DecodedPng out;
    out.hasAlpha = SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) || loaded->format->Amask != 0;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) return engine::Error{path + ": " + SDL_GetError()};
    out.image = engine::RgbImage(rgb->w, rgb->h);
    for (int y = 0; y < rgb->h; ++y)
        std::memcpy(out.image.pixels.data() + static_cast<std::size_t>(y) * rgb->w * 3,
                    static_cast<std::uint8_t*>(rgb->pixels) + static_cast<std::size_t>(y) * rgb->pitch,
                    static_cast<std::size_t>(rgb->w) * 3);
    SDL_FreeSurface(rgb);
    return out;
}

}  // namespace desktop
