#include "backends/desktop/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "backends/desktop/FontLibrary.h"
#include "engine/Utf8.h"

namespace desktop {

namespace {

// The smallest a text is made to fit its box, as a share of its own size.
constexpr float smallestShare = 0.35f;

constexpr const char* ellipsis = "\xe2\x80\xa6";

int wrappedAlign(engine::Align a) {
    switch (a) {
    case engine::Align::Left: return TTF_WRAPPED_ALIGN_LEFT;
    case engine::Align::Right: return TTF_WRAPPED_ALIGN_RIGHT;
    case engine::Align::Centre: return TTF_WRAPPED_ALIGN_CENTER;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

std::size_t TextCache::Hash::operator()(const TextRequest& r) const {
    std::size_t h = std::hash<std::string>()(r.text);
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(r.pixelSize));
    mix(r.bold);
    mix(static_cast<std::size_t>(r.align));
    mix(static_cast<std::size_t>(r.boxWidth));
    mix(static_cast<std::size_t>(r.boxHeight));
    return h;
}

TextCache::~TextCache() { clear(); }

int TextCache::smallestSize(int pixelSize) {
    return std::max(6, static_cast<int>(pixelSize * smallestShare));
}

std::string_view TextCache::shownPart(std::string_view text, int pixelSize, int boxWidth, int boxHeight) {
    // The lines the box holds at the smallest size, no taller than that size, each of as many
    // characters as the box has pixels across; and as many again for marks that combine
    // with a neighbour and move the pen by nothing.
    std::size_t lines = static_cast<std::size_t>(std::max(boxHeight, 0) / smallestSize(pixelSize)) + 1;
    std::size_t most = 2 * lines * static_cast<std::size_t>(std::max(boxWidth, 0) + 1) + 16;
    std::string_view shown = text.size() <= most ? text : engine::utf8::firstCharacters(text, most);
    // One line more than the box holds is still too many, as the whole text is.
    std::size_t at = 0;
    for (std::size_t line = 0; line <= lines && at != std::string_view::npos; ++line)
        at = shown.find('\n', at + (line > 0));
    return at == std::string_view::npos ? shown : shown.substr(0, at);
}

void TextCache::clear() {
    for (auto& e : order_) SDL_DestroyTexture(e.value.texture);
    order_.clear();
    entries_.clear();
    bytes_ = 0;
}

const TextTexture* TextCache::get(const TextRequest& request) {
    if (request.text.empty() || request.pixelSize <= 0) return nullptr;
    auto it = entries_.find(request);
    if (it != entries_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }
    TextTexture made = render(request);
    if (!made.texture) return nullptr;
    order_.push_front({request, made});
    entries_[request] = order_.begin();
    bytes_ += static_cast<std::size_t>(made.width) * made.height * 4;
    evict();
    return &order_.front().value;
}

void TextCache::evict() {
    // The entry just added stays, however large.
    while (order_.size() > 1 && (order_.size() > maxEntries || bytes_ > maxBytes)) {
        Entry& last = order_.back();
        bytes_ -= static_cast<std::size_t>(last.value.width) * last.value.height * 4;
        SDL_DestroyTexture(last.value.texture);
        entries_.erase(last.key);
        order_.pop_back();
    }
}

namespace {

// The widest word of a text, in pixels: wrapping breaks lines between words only.
int widestWord(TTF_Font* font, const std::string& text) {
    int widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, text.substr(start, end - start).c_str(), &w, &h) == 0) widest = std::max(widest, w);
        }
        start = end + 1;
    }
    return widest;
}

// The text cut after `count` characters, without the blanks before the cut, and an ellipsis.
std::string cutAfter(std::string_view text, std::size_t count) {
    std::string_view kept = engine::utf8::firstCharacters(text, count);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\n')) kept.remove_suffix(1);
    return std::string(kept) + ellipsis;
}

// The text cut after as many characters as `fits` allows, found by halving; the ellipsis
// alone when no character fits.
std::string longestCut(std::string_view text, const std::function<bool(const std::string&)>& fits) {
    std::size_t lo = 0, hi = engine::utf8::characterCount(text);
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(cutAfter(text, mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    return cutAfter(text, lo);
}

// Whether the text wrapped at the box's width fits the box: its lines no taller than the
// box (with the tenth that the layout allows), none wider (a word longer than a line is not
// broken).
bool wrappedFits(TTF_Font* font, const std::string& text, int width, int height) {
    SDL_Surface* probe = TTF_RenderUTF8_Solid_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                      static_cast<Uint32>(std::max(width, 0)));
    if (!probe) return false;
    bool fits = probe->h <= height * 1.1f && probe->w <= width;
    SDL_FreeSurface(probe);
    return fits;
}

}  // namespace

TextTexture TextCache::render(const TextRequest& r) {
    ++renders_;
    const SDL_Color white{255, 255, 255, 255};
    const bool breaks = r.text.find('\n') != std::string::npos;
    const int smallest = smallestSize(r.pixelSize);
    // A text keeps its size when it fits. Otherwise a box with room for one line only makes
    // it smaller until it fits that line; a taller box wraps it between words (never
    // inside one) and makes it smaller until the lines fit the box's height.
    int size = r.pixelSize;
    bool wrap = false;
    bool fits = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        TTF_Font* font = fonts_.font(size, r.bold);
        if (!font) return {};
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, r.text.c_str(), &w, &h) != 0) return {};
        int lineSkip = std::max(1, TTF_FontLineSkip(font));
        bool roomForLines = r.boxHeight <= 0 || r.boxHeight * 1.1f >= 2 * lineSkip;
        if (!breaks && (r.boxWidth <= 0 || w <= r.boxWidth)) {
            wrap = false;
            fits = true;
            break;
        }
        if (size <= smallest) {
            wrap = breaks || roomForLines;
            break;
        }
        int next = size;
        if (!breaks && !roomForLines) {
            next = static_cast<int>(size * static_cast<float>(r.boxWidth) / w);
        } else {
            int word = widestWord(font, r.text);
            if (word > r.boxWidth) {
                next = static_cast<int>(size * static_cast<float>(r.boxWidth) / word);
            } else {
                wrap = true;
                TTF_SetFontWrappedAlign(font, wrappedAlign(r.align));
                int lines = 0;
                SDL_Surface* probe = TTF_RenderUTF8_Blended_Wrapped(font, r.text.c_str(), white,
                                                                    static_cast<Uint32>(r.boxWidth));
                if (probe) {
                    lines = probe->h;
                    SDL_FreeSurface(probe);
                }
                if (r.boxHeight <= 0 || lines <= r.boxHeight * 1.1f) {
                    fits = true;
                    break;
                }
                next = static_cast<int>(size * std::sqrt(r.boxHeight * 1.1f / lines));
            }
        }
        size = std::max(smallest, std::min(size - 1, next));
    }
    TTF_Font* font = fonts_.font(size, r.bold);
    if (!font) return {};
    // What still does not fit is cut: one line at the box's width, wrapped lines after the
    // last that the box's height holds.
    std::string shown = r.text;
    if (!fits && !wrap && r.boxWidth > 0) {
        auto narrow = [&](const std::string& t) {
            int w = 0, h = 0;
            return TTF_SizeUTF8(font, t.c_str(), &w, &h) == 0 && w <= r.boxWidth;
        };
        if (!narrow(shown)) shown = longestCut(r.text, narrow);
    } else if (!fits && wrap && r.boxHeight > 0) {
        auto inBox = [&](const std::string& t) { return wrappedFits(font, t, r.boxWidth, r.boxHeight); };
        if (!inBox(shown)) shown = longestCut(r.text, inBox);
    }
    SDL_Surface* surface = nullptr;
    if (wrap) {
        TTF_SetFontWrappedAlign(font, wrappedAlign(r.align));
        surface = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), white,
                                                 static_cast<Uint32>(std::max(r.boxWidth, 0)));
    } else {
        surface = TTF_RenderUTF8_Blended(font, shown.c_str(), white);
    }
    if (!surface) return {};
    TextTexture out;
    out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    out.width = surface->w;
    out.height = surface->h;
    out.pixelSize = size;
    SDL_FreeSurface(surface);
    if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    return out;
}

}  // namespace desktop
