#include "backends/desktop/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "backends/desktop/FontLibrary.h"

namespace desktop {

namespace {

// The smallest a text is made to fit its box, as a share of its own size.
constexpr float smallestShare = 0.35f;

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

TextTexture TextCache::render(const TextRequest& r) {
    ++renders_;
    const SDL_Color white{255, 255, 255, 255};
    const bool breaks = r.text.find('\n') != std::string::npos;
    const int smallest = std::max(6, static_cast<int>(r.pixelSize * smallestShare));
    int size = r.pixelSize;
    SDL_Surface* surface = nullptr;
    for (int attempt = 0; attempt < 8; ++attempt) {
        TTF_Font* font = fonts_.font(size, r.bold);
        if (!font) return {};
        int w = 0, h = 0;
        bool oneLine = !breaks && TTF_SizeUTF8(font, r.text.c_str(), &w, &h) == 0 && (r.boxWidth <= 0 || w <= r.boxWidth);
        if (surface) SDL_FreeSurface(surface);
        if (oneLine) {
            surface = TTF_RenderUTF8_Blended(font, r.text.c_str(), white);
        } else {
            TTF_SetFontWrappedAlign(font, wrappedAlign(r.align));
            surface = TTF_RenderUTF8_Blended_Wrapped(font, r.text.c_str(), white,
                                                     static_cast<Uint32>(std::max(r.boxWidth, 0)));
        }
        if (!surface) return {};
        // A single line may rise into the box's margins (digits fill far less than their
        // line); several lines must fit the box's height, within a little slack.
        bool fitsWidth = r.boxWidth <= 0 || surface->w <= r.boxWidth;
        bool fitsHeight = oneLine || r.boxHeight <= 0 || surface->h <= r.boxHeight * 1.1f;
        if ((fitsWidth && fitsHeight) || size <= smallest) break;
        float share = 1.0f;
        if (!fitsWidth) share = std::min(share, static_cast<float>(r.boxWidth) / surface->w);
        if (!fitsHeight) share = std::min(share, std::sqrt(r.boxHeight * 1.1f / surface->h));
        size = std::max(smallest, std::min(size - 1, static_cast<int>(size * share)));
    }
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
