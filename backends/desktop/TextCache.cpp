#include "backends/desktop/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "backends/desktop/FontLibrary.h"
#include "backends/shared/ScenePainter.h"

namespace desktop {

namespace {

// The face a run of a line is drawn in, made ready for it: a right-to-left run's own face,
// shaped from the right in its script, or the plain face.
TTF_Font* faceFor(FontLibrary& fonts, const shared::DirectionRun& run, int pixelSize, bool bold) {
    TTF_Font* font = run.rightToLeft ? fonts.rightToLeftFont(pixelSize, bold, run.script) : nullptr;
    return font ? font : fonts.font(pixelSize, bold);
}

// A line's runs and the width of each, as SDL2_ttf measures them; empty when one cannot be
// measured. SDL2_ttf shapes (HarfBuzz) but orders nothing: each run is shaped alone, and the
// runs are drawn side by side from the left.
struct MeasuredRun {
    shared::DirectionRun run;
    int width = 0;
};
std::vector<MeasuredRun> measuredRuns(FontLibrary& fonts, std::string_view line, int pixelSize, bool bold) {
    std::vector<MeasuredRun> out;
    for (const shared::DirectionRun& run : shared::directionRuns(line)) {
        TTF_Font* font = faceFor(fonts, run, pixelSize, bold);
        int w = 0, h = 0;
        if (!font || TTF_SizeUTF8(font, std::string(run.text).c_str(), &w, &h) != 0) return {};
        out.push_back({run, w});
    }
    return out;
}

// A line as white glyphs with their coverage as alpha. A line with no right-to-left text is
// one run, rendered as one text; otherwise each run is rendered alone and copied into place.
SDL_Surface* renderLine(FontLibrary& fonts, const std::string& line, int pixelSize, bool bold) {
    const SDL_Color white{255, 255, 255, 255};
    std::vector<MeasuredRun> runs = measuredRuns(fonts, line, pixelSize, bold);
    if (runs.empty()) return nullptr;
    if (runs.size() == 1 && !runs.front().run.rightToLeft)
        return TTF_RenderUTF8_Blended(fonts.font(pixelSize, bold), line.c_str(), white);
    int width = 0;
    for (const MeasuredRun& r : runs) width += r.width;
    TTF_Font* plain = fonts.font(pixelSize, bold);
    SDL_Surface* surface = plain
                               ? SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), TTF_FontHeight(plain),
                                                                32, SDL_PIXELFORMAT_ARGB8888)
                               : nullptr;
    if (!surface) return nullptr;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 0));
    int x = 0;
    for (const MeasuredRun& r : runs) {
        TTF_Font* font = faceFor(fonts, r.run, pixelSize, bold);
        SDL_Surface* part = r.run.text.empty()
                                ? nullptr
                                : TTF_RenderUTF8_Blended(font, std::string(r.run.text).c_str(), white);
        if (part) {
            SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
            SDL_Rect dest{x, 0, part->w, part->h};
            SDL_BlitSurface(part, nullptr, surface, &dest);
            SDL_FreeSurface(part);
        }
        x += r.width;
    }
    return surface;
}

// SDL2_ttf's measures of the library's faces, for the shared layout.
class TtfMeasure final : public shared::TextMeasure {
public:
    explicit TtfMeasure(FontLibrary& fonts) : fonts_(fonts) {}
    int width(std::string_view text, int pixelSize, bool bold) override {
        int w = 0;
        for (const MeasuredRun& r : measuredRuns(fonts_, text, pixelSize, bold)) w += r.width;
        return w;
    }
    int lineHeight(int pixelSize, bool bold) override {
        TTF_Font* font = fonts_.font(pixelSize, bold);
        return font ? TTF_FontLineSkip(font) : pixelSize;
    }

private:
    FontLibrary& fonts_;
};

}  // namespace

// Destroying an SDL renderer frees its textures too, so the cache must go before its renderer.
TextCache::~TextCache() { clear(); }

std::string_view TextCache::shownPart(std::string_view text, int pixelSize, int boxWidth, int boxHeight) {
    return shared::shownPart(text, pixelSize, boxWidth, boxHeight);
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
        // Splicing relinks the node without invalidating its iterator, so the map needs no update.
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }
    TextTexture made = render(request);
    // A failed rendering is not cached: the next request for it tries again.
    if (!made.texture) return nullptr;
    order_.push_front({request, made});
    entries_[request] = order_.begin();
    // Four bytes a pixel: a 200 by 30 texture counts 24000. evict() must subtract by the same
    // formula.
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
        // The key lives in the list node, so the map entry goes before the node does.
        entries_.erase(last.key);
        order_.pop_back();
    }
}

TextTexture TextCache::render(const TextRequest& r) {
    ++renders_;
    TtfMeasure measure(fonts_);
    shared::TextLayout layout = shared::layOutText(r, measure);
    TTF_Font* font = fonts_.font(layout.pixelSize, r.bold);
    if (!font || layout.lines.empty()) return {};
    SDL_Surface* surface = nullptr;
    if (layout.lines.size() == 1) {
        surface = renderLine(fonts_, layout.lines.front(), layout.pixelSize, r.bold);
    } else {
        // Each line is rendered alone and copied into its place, aligned across the texture.
        surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(layout.width, 1), layout.height, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        if (surface) SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 0));
        for (std::size_t i = 0; surface && i < layout.lines.size(); ++i) {
            if (layout.lines[i].empty()) continue;
            SDL_Surface* line = renderLine(fonts_, layout.lines[i], layout.pixelSize, r.bold);
            if (!line) continue;
            SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
            shared::PixelRect at = shared::placeText(
                line->w, line->h,
                {0, static_cast<int>(i) * layout.lineHeight, layout.width, layout.lineHeight}, r.align);
            SDL_Rect dest{at.x, static_cast<int>(i) * layout.lineHeight, line->w, line->h};
            SDL_BlitSurface(line, nullptr, surface, &dest);
            SDL_FreeSurface(line);
        }
    }
    if (!surface) return {};
    TextTexture out;
    out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    out.width = surface->w;
    out.height = surface->h;
    out.pixelSize = layout.pixelSize;
    SDL_FreeSurface(surface);
    if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    return out;
}

}  // namespace desktop
