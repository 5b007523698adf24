#pragma once

// Rendered texts as textures, kept between frames so that an unchanged label costs one copy.
// A text is laid out in its box: one line when it fits, wrapped at the box's width when it
// does not (or holds line breaks), and made smaller until it fits the width (and, when it
// wraps, the height). What does not fit even at the smallest size is cut, and ends in an
// ellipsis: a single line where the box's width ends, wrapped lines after the last line the
// box's height holds. Textures are white with the glyphs' coverage as alpha, so one texture
// serves every colour (the renderer tints it when drawing).
// Implements: the layout above, measuring and rendering no more of a text than its box can
// show (a name of 100 KB costs what its first line costs), a least-recently-used cache
// bounded in entries and bytes.
// Does not: shape right-to-left scripts or break words inside.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Element.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

class FontLibrary;

struct TextRequest {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    engine::Align align = engine::Align::Centre;
    int boxWidth = 0;   // pixels
    int boxHeight = 0;

    friend bool operator==(const TextRequest&, const TextRequest&) = default;
};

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

    // As much of a text as a box can show at any size this cache draws it: whatever lies
    // past it never fits (every character that moves the pen on moves it a pixel or more),
    // so a request with only this part is laid out as the whole text would be.
    static std::string_view shownPart(std::string_view text, int pixelSize, int boxWidth, int boxHeight);
    void clear();

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    // Renderings done since the cache was made (misses), for tests and benchmarks.
    std::uint64_t renderCount() const { return renders_; }

    static constexpr std::size_t maxEntries = 400;
    static constexpr std::size_t maxBytes = 24u << 20;

private:
    struct Hash {
        std::size_t operator()(const TextRequest& r) const;
    };
    struct Entry {
        TextRequest key;
        TextTexture value;
    };
    TextTexture render(const TextRequest& request);
    static int smallestSize(int pixelSize);
    void evict();

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<TextRequest, std::list<Entry>::iterator, Hash> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t renders_ = 0;
};

}  // namespace desktop
