#pragma once

// Rendered texts as textures, kept between frames so that an unchanged label costs one copy.
// A text is laid out in its box as every backend lays it out (backends/shared/TextLayout: fitted,
// wrapped, and cut with an ellipsis where even the smallest size does not fit), measured with
// SDL2_ttf; each line is aligned in the texture. Textures are white with the glyphs' coverage
// as alpha, so one texture serves every colour (the renderer tints it when drawing).
// Implements: SDL2_ttf's measures for the shared layout, a least-recently-used cache bounded in
// entries and bytes.
// Does not: shape right-to-left scripts or break words inside.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backends/shared/TextLayout.h"
#include "engine/Element.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

class FontLibrary;

using shared::TextRequest;

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int pixelSize = 0;  // after fitting
};

class TextCache {
public:
    TextCache(SDL_Renderer* renderer, FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Null for an empty text or when the font cannot render it.
    const TextTexture* get(const TextRequest& request);

    // As much of a text as a box can show (shared::shownPart).
    static std::string_view shownPart(std::string_view text, int pixelSize, int boxWidth, int boxHeight);
    void clear();

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    // Renderings done since the cache was made (misses), for tests and benchmarks.
    std::uint64_t renderCount() const { return renders_; }

    static constexpr std::size_t maxEntries = 400;
    static constexpr std::size_t maxBytes = 24u << 20;

private:
    struct Entry {
        TextRequest key;
        TextTexture value;
    };
    TextTexture render(const TextRequest& request);
    void evict();

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<TextRequest, std::list<Entry>::iterator, shared::TextRequestHash> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t renders_ = 0;
};

}  // namespace desktop
