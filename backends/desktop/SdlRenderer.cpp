#include "backends/desktop/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "backends/desktop/FontLibrary.h"
#include "backends/shared/ShapeMasks.h"
#include "engine/Scene.h"

namespace desktop {

namespace {

using engine::Color;
using engine::ElementKind;

// The look of states that scenes do not colour themselves.
constexpr float pressedShade = 0.78f;        // a held button's background, darkened
constexpr float notInteractableFade = 0.4f;  // a button that cannot be pressed, and its children
constexpr float defaultOutlineWidth = 4;     // canvas units, when a scene gives an outline colour only
constexpr float captionPadding = 8;
constexpr float inputPadding = 16;
constexpr float placeholderFade = 0.5f;
constexpr Color focusColour{0xff, 0x8a, 0x1f, 255};

Color faded(Color c, float opacity) {
    c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.0f, 1.0f)));
    return c;
}

Color shaded(Color c, float k) {
    auto s = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

SDL_Rect sdl(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

PixelRect inset(const PixelRect& r, int dx, int dy) { return {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy}; }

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
    if (hardware) r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r->renderer_) {
        // The window's own surface, not a hidden OpenGL texture behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!r->renderer_) return engine::Error{std::string("cannot draw in the window: ") + SDL_GetError()};
    engine::Status ready = r->setUp(fonts);
    if (!ready.ok()) return ready.error();
    return r;
}

engine::Result<std::unique_ptr<SdlRenderer>> SdlRenderer::offscreen(engine::Size size, FontLibrary& fonts) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGB888);
    if (!r->surface_) return engine::Error{std::string("cannot make an offscreen picture: ") + SDL_GetError()};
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
    if (window_ && !target_) return engine::Error{std::string("cannot make the window's picture: ") + SDL_GetError()};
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
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    if (window_) {
        SDL_GetWindowSize(window_, &ww, &wh);
    } else {
        ww = pw;
        wh = ph;
    }
    bool changed = !target_ && window_;
    if (pw != mapping_.pixels().width || ph != mapping_.pixels().height) changed = true;
    mapping_ = CanvasMapping({pw, ph}, {ww, wh});
    if (window_ && changed) {
        SDL_SetRenderTarget(renderer_, nullptr);
        if (target_) SDL_DestroyTexture(target_);
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(pw, 1),
                                    std::max(ph, 1));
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

// FIXME: the box only, and every drawing whole, until the renderer draws damaged regions.
engine::Rect SdlRenderer::coverage(const engine::Element& element) { return element.worldRect(); }

void SdlRenderer::draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion&) {
    ++draws_;
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    // The bars around the canvas take a darker shade of the scene's own background.
    Color bars{0, 0, 0, 255};
    if (!layers.empty() && layers.front() && layers.front()->root().background())
        bars = shaded(*layers.front()->root().background(), 0.6f);
    SDL_SetRenderDrawColor(renderer_, bars.r, bars.g, bars.b, 255);
    SDL_RenderClear(renderer_);
    fillRect(mapping_.canvasPixels(), {0, 0, 0, 255});

    for (const engine::Scene* scene : layers)
        if (scene) drawTree(scene->root(), Frame{});
    for (const Overlay* overlay : overlays_) {
        const engine::Element* root = overlay->overlayRoot();
        if (!root) continue;
        picture_ = overlay->picture();
        drawTree(*root, Frame{});
        picture_ = nullptr;
    }
}

void SdlRenderer::drawTree(const engine::Element& e, const Frame& parent) {
    if (!e.visible() || e.destroyed()) return;
    Frame frame{parent.place.child(e.rect(), e.scale()), parent.opacity};
    drawElement(e, frame);
    if (picture_ && picture_->frame == &e) drawPicture(*picture_);
    if (e.kind() == ElementKind::Button && !e.interactable()) frame.opacity *= notInteractableFade;
    for (auto& c : e.children()) drawTree(*c, frame);
}

void SdlRenderer::drawElement(const engine::Element& e, const Frame& frame) {
    PixelRect px = mapping_.toPixels(frame.place.box(e.rect()));
    if (px.w <= 0 || px.h <= 0) return;
    float unit = mapping_.scale() * std::min(frame.place.sx, frame.place.sy);
    float radius = e.cornerRadius() * unit;
    float opacity = frame.opacity;
    switch (e.kind()) {
    case ElementKind::Panel:
        if (e.background()) fillRounded(px, radius, faded(*e.background(), opacity));
        break;
    case ElementKind::Label:
        drawText(e, e.text(), px, mapping_.scale() * frame.place.sy, e.textColor(), opacity);
        break;
    case ElementKind::Button:
        drawButton(e, px, radius, mapping_.scale() * frame.place.sy, opacity);
        break;
    case ElementKind::TextInput:
        drawInput(e, px, radius, mapping_.scale() * frame.place.sy, opacity);
        break;
    case ElementKind::Image:
        if (e.markDrawn())
            if (SDL_Texture* t = markTexture(e.shape(), px.w, px.h)) copyTinted(t, nullptr, px, faded(e.textColor(), opacity));
        break;
    case ElementKind::Object:
    case ElementKind::AudioSource: break;
    }
}

void SdlRenderer::drawButton(const engine::Element& e, const PixelRect& px, float radius, float unit, float opacity) {
    if (!e.interactable()) opacity *= notInteractableFade;
    bool pressed = &e == pressed_ && e.interactable();
    if (e.background()) {
        Color bg = *e.background();
        fillRounded(px, radius, faded(pressed ? shaded(bg, pressedShade) : bg, opacity));
    } else if (pressed) {
        fillRounded(px, radius, faded({255, 255, 255, 40}, opacity));
    }
    if (e.outline().a > 0) {
        float width = (e.outlineWidth() > 0 ? e.outlineWidth() : defaultOutlineWidth) * unit;
        strokeRounded(px, radius, std::max(1, static_cast<int>(std::lround(width))), faded(e.outline(), opacity));
    }
    int pad = static_cast<int>(captionPadding * unit);
    drawText(e, e.text(), inset(px, pad, 0), unit, e.textColor(), opacity);
}

void SdlRenderer::drawInput(const engine::Element& e, const PixelRect& px, float radius, float unit, float opacity) {
    bool focused = &e == focused_;
    int line = std::max(1, static_cast<int>(std::lround(3 * unit)));
    if (e.background()) {
        fillRounded(px, radius, faded(*e.background(), opacity));
        if (focused) strokeRounded(px, radius, line, faded(focusColour, opacity));
    } else {
        // A field without a background of its own is drawn as a line under its text.
        Color rule = focused ? focusColour : faded(e.textColor(), 0.45f);
        fillRect({px.x, px.y + px.h - line, px.w, line}, faded(rule, opacity));
    }
    int pad = static_cast<int>(inputPadding * unit);
    PixelRect box = inset(px, pad, 0);
    bool empty = e.text().empty();
    TextPlacement placed = empty ? drawText(e, e.placeholder(), box, unit, e.textColor(), opacity * placeholderFade)
                                 : drawText(e, e.text(), box, unit, e.textColor(), opacity);
    if (!focused) return;
    int caretHeight = static_cast<int>(std::lround(e.fontSize() * unit * 1.1f));
    int caretX = box.x;
    if (!empty && placed.any) {
        caretX = placed.drawn.x + placed.drawn.w + line / 2;
    } else if (e.align() == engine::Align::Centre) {
        caretX = box.x + box.w / 2;
    } else if (e.align() == engine::Align::Right) {
        caretX = box.x + box.w - line;
    }
    fillRect({caretX, box.y + (box.h - caretHeight) / 2, line, caretHeight}, faded(e.textColor(), opacity));
}

SdlRenderer::TextPlacement SdlRenderer::drawText(const engine::Element& e, const std::string& text, PixelRect box,
                                                 float unit, Color colour, float opacity) {
    TextPlacement out;
    if (text.empty() || box.w <= 0) return out;
    TextRequest request{text, static_cast<int>(std::lround(e.fontSize() * unit)), e.bold(), e.align(), box.w, box.h};
    const TextTexture* t = text_->get(request);
    if (!t) return out;
    int x = box.x;
    if (e.align() == engine::Align::Centre) x = box.x + (box.w - t->width) / 2;
    else if (e.align() == engine::Align::Right) x = box.x + box.w - t->width;
    int y = box.y + (box.h - t->height) / 2;
    out.drawn = {x, y, t->width, t->height};
    out.any = true;
    copyTinted(t->texture, nullptr, out.drawn, faded(colour, opacity));
    return out;
}

void SdlRenderer::drawPicture(const OverlayPicture& picture) {
    if (picture.path != picturePath_ || picture.generation != pictureGeneration_) {
        if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
        pictureTexture_ = IMG_LoadTexture(renderer_, picture.path.c_str());
        picturePath_ = picture.path;
        pictureGeneration_ = picture.generation;
    }
    if (!pictureTexture_ || !picture.frame) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(pictureTexture_, nullptr, nullptr, &tw, &th);
    if (tw <= 0 || th <= 0) return;
    PixelRect frame = inset(mapping_.toPixels(picture.frame->worldRect()), 4, 4);
    float k = std::min(static_cast<float>(frame.w) / tw, static_cast<float>(frame.h) / th);
    int w = static_cast<int>(tw * k), h = static_cast<int>(th * k);
    SDL_Rect dest{frame.x + (frame.w - w) / 2, frame.y + (frame.h - h) / 2, w, h};
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, &dest);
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
        for (PixelRect sq : {PixelRect{r.x, r.y, width, width}, PixelRect{r.x + r.w - width, r.y, width, width},
                             PixelRect{r.x, r.y + r.h - width, width, width},
                             PixelRect{r.x + r.w - width, r.y + r.h - width, width, width}})
            fillRect(sq, c);
        return;
    }
    copyCorners(ring, r, rad, c);
}

void SdlRenderer::copyCorners(SDL_Texture* circle, const PixelRect& r, int rad, Color c) {
    // The quarters of a circle of radius `rad` become the corners of r.
    const PixelRect quarters[4] = {{0, 0, rad, rad}, {rad, 0, rad, rad}, {0, rad, rad, rad}, {rad, rad, rad, rad}};
    const PixelRect corners[4] = {{r.x, r.y, rad, rad},
                                  {r.x + r.w - rad, r.y, rad, rad},
                                  {r.x, r.y + r.h - rad, rad, rad},
                                  {r.x + r.w - rad, r.y + r.h - rad, rad, rad}};
    for (int i = 0; i < 4; ++i) copyTinted(circle, &quarters[i], corners[i], c);
}

SDL_Texture* SdlRenderer::maskTexture(const Mask& mask) {
    if (mask.width <= 0 || mask.height <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, mask.width, mask.height);
    if (!t) return nullptr;
    std::vector<std::uint32_t> pixels(mask.coverage.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (std::uint32_t{mask.coverage[i]} << 24) | 0x00ffffffu;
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
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(), size.width * 3) != 0)
        std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{0});
    return image;
}

void SdlRenderer::present() {
    if (!window_ || !target_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    SDL_SetRenderTarget(renderer_, target_);
}

}  // namespace desktop
