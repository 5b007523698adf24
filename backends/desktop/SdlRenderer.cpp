#include "backends/desktop/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/PngCodec.h"
#include "backends/shared/ShapeMasks.h"
#include "engine/Scene.h"

namespace desktop {

namespace {

using engine::Color;

SDL_Rect sdl(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

namespace {

bool graphicsDevicePresent() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
}

}  // namespace

engine::Result<std::unique_ptr<SdlRenderer>> SdlRenderer::forWindow(SDL_Window* window, FontLibrary& fonts) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->window_ = window;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Without a graphics device, OpenGL would be Mesa's software rasteriser, which takes a
    // tenth of a second to start and draws these scenes no faster than SDL's own software
    // renderer. A driver named in SDL_RENDER_DRIVER is still honoured.
    bool hardware = graphicsDevicePresent() || SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (hardware)
        r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    r->onTexture_ = r->renderer_ != nullptr;
    if (!r->renderer_) {
        // The window's own surface, not a hidden OpenGL texture behind it: drawing goes
        // straight into it, and present() hands the display the damaged rects alone.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r->renderer_) return engine::Error{std::string("cannot draw in the window: ") + SDL_GetError()};
    engine::Status ready = r->setUp(fonts);
    if (!ready.ok()) return ready.error();
    return r;
}

engine::Result<std::unique_ptr<SdlRenderer>> SdlRenderer::offscreen(engine::Size size, FontLibrary& fonts) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGB888);
    if (!r->surface_)
        return engine::Error{std::string("cannot make an offscreen picture: ") + SDL_GetError()};
    r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
    if (!r->renderer_) return engine::Error{std::string("cannot draw offscreen: ") + SDL_GetError()};
    engine::Status ready = r->setUp(fonts);
    if (!ready.ok()) return ready.error();
    return r;
}

engine::Status SdlRenderer::setUp(FontLibrary& fonts) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    text_ = std::make_unique<TextCache>(renderer_, fonts);
    refreshSize();
    if (onTexture_ && !target_)
        return engine::Error{std::string("cannot make the window's picture: ") + SDL_GetError()};
    return engine::success();
}

SdlRenderer::~SdlRenderer() {
    text_.reset();
    for (auto& [key, t] : shapes_) SDL_DestroyTexture(t);
    if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
    if (target_) SDL_DestroyTexture(target_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool SdlRenderer::refreshSize() {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    // SDL's software renderer gives the size of the texture it draws into, not the window's:
    // asked with the picture's texture bound, a resized window would keep the old size and the
    // old picture would be stretched over it.
    if (target_) SDL_SetRenderTarget(renderer_, nullptr);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    if (window_) {
        SDL_GetWindowSize(window_, &ww, &wh);
    } else {
        ww = pw;
        wh = ph;
    }
    bool changed = onTexture_ && !target_;
    if (pw != mapping_.pixels().width || ph != mapping_.pixels().height) changed = true;
    mapping_ = CanvasMapping({pw, ph}, {ww, wh});
    if (onTexture_ && changed) {
        SDL_SetRenderTarget(renderer_, nullptr);
        if (target_) SDL_DestroyTexture(target_);
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    std::max(pw, 1), std::max(ph, 1));
        if (target_) {
            SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
            SDL_SetRenderTarget(renderer_, target_);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
    }
    return changed;
}

std::string SdlRenderer::backendName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

bool SdlRenderer::accelerated() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED);
}

engine::Rect SdlRenderer::coverage(const engine::Element& element) {
    painter_.setMapping(mapping_);
    return painter_.coverage(element);
}

void SdlRenderer::draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion& damage) {
    ++draws_;
    if (damage.whole()) ++wholeDraws_;
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    painter_.setMapping(mapping_);
    std::vector<PixelRect> drawn = painter_.paint(layers, damage);
    if (window_ && !onTexture_) {
        if (damage.whole())
            unpresentedWhole_ = true;
        else
            unpresented_.insert(unpresented_.end(), drawn.begin(), drawn.end());
    }
}

void SdlRenderer::clip(const PixelRect* rect) {
    if (!rect) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect c = sdl(*rect);
    SDL_RenderSetClipRect(renderer_, &c);
}

std::optional<engine::Size> SdlRenderer::textSize(const shared::TextRequest& request) {
    const TextTexture* t = text_->get(request);
    if (!t) return std::nullopt;
    return engine::Size{t->width, t->height};
}

void SdlRenderer::drawText(const shared::TextRequest& request, const PixelRect& at, Color c) {
    if (const TextTexture* t = text_->get(request)) copyTinted(t->texture, nullptr, at, c);
}

void SdlRenderer::mark(const std::string& shape, const PixelRect& r, Color c) {
    if (SDL_Texture* t = markTexture(shape, r.w, r.h)) copyTinted(t, nullptr, r, c);
}

SDL_Texture* SdlRenderer::pictureTexture(const OverlayPicture& picture) {
    if (picture.path != picturePath_ || picture.generation != pictureGeneration_) {
        if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
        pictureTexture_ = nullptr;
        if (auto loaded = loadPng(picture.path)) {
            engine::RgbImage& image = loaded.value().image;
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                image.pixels.data(), image.width, image.height, 24, image.width * 3, SDL_PIXELFORMAT_RGB24);
            if (surface) {
                pictureTexture_ = SDL_CreateTextureFromSurface(renderer_, surface);
                SDL_FreeSurface(surface);
            }
        }
        picturePath_ = picture.path;
        pictureGeneration_ = picture.generation;
    }
    return pictureTexture_;
}

std::optional<engine::Size> SdlRenderer::pictureSize(const OverlayPicture& picture) {
    SDL_Texture* texture = pictureTexture(picture);
    int tw = 0, th = 0;
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return std::nullopt;
    return engine::Size{tw, th};
}

void SdlRenderer::drawPicture(const OverlayPicture& picture, const PixelRect& at) {
    if (SDL_Texture* texture = pictureTexture(picture)) {
        SDL_Rect d = sdl(at);
        SDL_RenderCopy(renderer_, texture, nullptr, &d);
    }
}

void SdlRenderer::fillRect(const PixelRect& r, Color c) {
    if (r.w <= 0 || r.h <= 0 || c.a == 0) return;
    // An opaque fill needs no blending; the software renderer then fills whole rows at once.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_Rect s = sdl(r);
    SDL_RenderFillRect(renderer_, &s);
}

void SdlRenderer::copyTinted(SDL_Texture* texture, const PixelRect* source, const PixelRect& dest, Color c) {
    if (c.a == 0) return;
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_Rect d = sdl(dest);
    if (source) {
        SDL_Rect s = sdl(*source);
        SDL_RenderCopy(renderer_, texture, &s, &d);
    } else {
        SDL_RenderCopy(renderer_, texture, nullptr, &d);
    }
}

void SdlRenderer::fillRounded(const PixelRect& r, float radius, Color c) {
    int rad = std::min({static_cast<int>(std::lround(radius)), r.w / 2, r.h / 2});
    if (rad < 1) return fillRect(r, c);
    SDL_Texture* disc = circleTexture(rad, 0);
    if (!disc) return fillRect(r, c);
    // The middle column, the two side strips, then the four corners from the disc's quarters.
    fillRect({r.x + rad, r.y, r.w - 2 * rad, r.h}, c);
    fillRect({r.x, r.y + rad, rad, r.h - 2 * rad}, c);
    fillRect({r.x + r.w - rad, r.y + rad, rad, r.h - 2 * rad}, c);
    copyCorners(disc, r, rad, c);
}

void SdlRenderer::strokeRounded(const PixelRect& r, float radius, int width, Color c) {
    width = std::min({width, r.w / 2, r.h / 2});
    if (width < 1) return;
    int rad = std::min({static_cast<int>(std::lround(radius)), r.w / 2, r.h / 2});
    rad = std::max(rad, width);
    SDL_Texture* ring = rad > width ? circleTexture(rad, width) : nullptr;
    int corner = ring ? rad : width;
    fillRect({r.x + corner, r.y, r.w - 2 * corner, width}, c);
    fillRect({r.x + corner, r.y + r.h - width, r.w - 2 * corner, width}, c);
    fillRect({r.x, r.y + corner, width, r.h - 2 * corner}, c);
    fillRect({r.x + r.w - width, r.y + corner, width, r.h - 2 * corner}, c);
    if (!ring) {
        for (PixelRect sq :
             {PixelRect{r.x, r.y, width, width}, PixelRect{r.x + r.w - width, r.y, width, width},
              PixelRect{r.x, r.y + r.h - width, width, width},
              PixelRect{r.x + r.w - width, r.y + r.h - width, width, width}})
            fillRect(sq, c);
        return;
    }
    copyCorners(ring, r, rad, c);
}

void SdlRenderer::copyCorners(SDL_Texture* circle, const PixelRect& r, int rad, Color c) {
    // The quarters of a circle of radius `rad` become the corners of r.
    const PixelRect quarters[4] = {
        {0, 0, rad, rad}, {rad, 0, rad, rad}, {0, rad, rad, rad}, {rad, rad, rad, rad}};
    const PixelRect corners[4] = {{r.x, r.y, rad, rad},
                                  {r.x + r.w - rad, r.y, rad, rad},
                                  {r.x, r.y + r.h - rad, rad, rad},
                                  {r.x + r.w - rad, r.y + r.h - rad, rad, rad}};
    for (int i = 0; i < 4; ++i) copyTinted(circle, &quarters[i], corners[i], c);
}

SDL_Texture* SdlRenderer::maskTexture(const Mask& mask) {
    if (mask.width <= 0 || mask.height <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       mask.width, mask.height);
    if (!t) return nullptr;
    std::vector<std::uint32_t> pixels(mask.coverage.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (std::uint32_t{mask.coverage[i]} << 24) | 0x00ffffffu;
    SDL_UpdateTexture(t, nullptr, pixels.data(), mask.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

SDL_Texture* SdlRenderer::circleTexture(int radius, int stroke) {
    auto key = std::make_tuple(std::string("circle"), radius, stroke, 0);
    auto it = shapes_.find(key);
    if (it != shapes_.end()) return it->second;
    SDL_Texture* t = maskTexture(shared::circleMask(radius, static_cast<float>(stroke)));
    shapes_[key] = t;
    return t;
}

SDL_Texture* SdlRenderer::markTexture(const std::string& shape, int width, int height) {
    auto key = std::make_tuple(shape, width, height, 1);
    auto it = shapes_.find(key);
    if (it != shapes_.end()) return it->second;
    // Sizes change when a window is resized; keep only the recent ones.
    if (shapes_.size() > 256) {
        for (auto& [k, t] : shapes_) SDL_DestroyTexture(t);
        shapes_.clear();
    }
    SDL_Texture* t = maskTexture(shared::markMask(shape, width, height));
    shapes_[key] = t;
    return t;
}

engine::RgbImage SdlRenderer::readScreen() {
    engine::Size size = mapping_.pixels();
    engine::RgbImage image(size.width, size.height);
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(),
                             size.width * 3) != 0)
        std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{0});
    return image;
}

void SdlRenderer::present() {
    if (!window_) return;
    if (onTexture_) {
        if (!target_) return;
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        SDL_SetRenderTarget(renderer_, target_);
        return;
    }
    // SDL's software renderer presents the whole surface; the window takes the rects alone.
    SDL_RenderFlush(renderer_);
    if (unpresentedWhole_) {
        SDL_UpdateWindowSurface(window_);
    } else if (!unpresented_.empty()) {
        std::vector<SDL_Rect> rects;
        for (const PixelRect& r : unpresented_) rects.push_back(sdl(r));
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
    unpresented_.clear();
    unpresentedWhole_ = false;
}

void SdlRenderer::presentAgain() {
    unpresentedWhole_ = true;
    present();
}

}  // namespace desktop
