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

// A button that cannot be pressed is drawn faded, with its children, unless it is the chosen
// one of a choice.
bool drawnFaded(const engine::Element& e) {
    return e.kind() == ElementKind::Button && !e.interactable() &&
           e.notInteractableLook() == engine::NotInteractableLook::Faded;
}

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
    if (onTexture_ && !target_) return engine::Error{std::string("cannot make the window's picture: ") + SDL_GetError()};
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

template <typename Visitor>
void SdlRenderer::forEachDrawn(const std::vector<const engine::Scene*>& layers, Visitor&& visit) {
    const Overlay* overlay = nullptr;
    auto walk = [&](auto& self, const engine::Element& e, const Frame& parent) -> void {
        if (!e.visible() || e.destroyed()) return;
        Frame frame{parent.place.child(e.rect(), e.scale()), parent.opacity};
        visit(e, frame, overlay);
        if (drawnFaded(e)) frame.opacity *= notInteractableFade;
        for (auto& c : e.children()) self(self, *c, frame);
    };
    for (const engine::Scene* scene : layers)
        if (scene) walk(walk, scene->root(), Frame{});
    for (const Overlay* o : overlays_)
        if (const engine::Element* root = o->overlayRoot()) {
            overlay = o;
            walk(walk, *root, Frame{});
        }
}

SdlRenderer::Layout SdlRenderer::layout(const engine::Element& e, const Frame& frame) {
    Layout l;
    l.box = mapping_.toPixels(frame.place.box(e.rect()));
    if (l.box.empty()) return l;
    l.unit = mapping_.scale() * std::min(frame.place.sx, frame.place.sy);
    l.textUnit = mapping_.scale() * frame.place.sy;
    l.radius = e.cornerRadius() * l.unit;
    switch (e.kind()) {
    case ElementKind::Label: l.text = placeText(e, e.text(), l.box, l.textUnit, l.textAt); break;
    case ElementKind::Button: {
        int pad = static_cast<int>(captionPadding * l.textUnit);
        l.text = placeText(e, e.text(), inset(l.box, pad, 0), l.textUnit, l.textAt);
        break;
    }
    case ElementKind::TextInput: {
        int pad = static_cast<int>(inputPadding * l.textUnit);
        PixelRect box = inset(l.box, pad, 0);
        bool empty = e.text().empty();
        l.text = placeText(e, empty ? e.placeholder() : e.text(), box, l.textUnit, l.textAt);
        if (&e != focused_) break;
        int line = std::max(1, static_cast<int>(std::lround(3 * l.textUnit)));
        int caretHeight = static_cast<int>(std::lround(e.fontSize() * l.textUnit * 1.1f));
        int caretX = box.x;
        if (!empty && l.text) {
            caretX = l.textAt.x + l.textAt.w + line / 2;
        } else if (e.align() == engine::Align::Centre) {
            caretX = box.x + box.w / 2;
        } else if (e.align() == engine::Align::Right) {
            caretX = box.x + box.w - line;
        }
        l.caret = {caretX, box.y + (box.h - caretHeight) / 2, line, caretHeight};
        break;
    }
    case ElementKind::Panel:
    case ElementKind::Image:
    case ElementKind::Object:
    case ElementKind::AudioSource: break;
    }
    return l;
}

PixelRect SdlRenderer::extent(const engine::Element& e, const Frame& frame) {
    Layout l = layout(e, frame);
    if (l.box.empty()) return {};
    switch (e.kind()) {
    case ElementKind::Panel: return e.background() ? l.box : PixelRect{};
    case ElementKind::Label: return l.text ? l.textAt : PixelRect{};
    // A button is drawn over its box when held, whatever else it has.
    case ElementKind::Button: return united(l.box, l.text ? l.textAt : PixelRect{});
    case ElementKind::TextInput: return united(united(l.box, l.text ? l.textAt : PixelRect{}), l.caret);
    case ElementKind::Image: return e.markDrawn() ? l.box : PixelRect{};
    case ElementKind::Object:
    case ElementKind::AudioSource: break;
    }
    return {};
}

engine::Rect SdlRenderer::coverage(const engine::Element& element) {
    PixelRect px = extent(element, Frame{element.placement(), 1});
    // A root's background also colours the bars around the canvas.
    if (!element.parent() && element.background())
        px = united(px, {0, 0, mapping_.pixels().width, mapping_.pixels().height});
    return px.empty() ? engine::Rect{} : mapping_.pixelsToCanvas(px);
}

bool SdlRenderer::occludes(const engine::Element& e, const Frame& frame, const PixelRect& area) const {
    if (e.kind() != ElementKind::Panel || !e.background() || faded(*e.background(), frame.opacity).a != 255)
        return false;
    PixelRect px = mapping_.toPixels(frame.place.box(e.rect()));
    if (px.empty()) return false;
    // As fillRounded rounds its radius: below one pixel it fills a plain rect.
    float unit = mapping_.scale() * std::min(frame.place.sx, frame.place.sy);
    int rad = std::min({static_cast<int>(std::lround(e.cornerRadius() * unit)), px.w / 2, px.h / 2});
    return rad < 1 && px.covers(area);
}

void SdlRenderer::draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion& damage) {
    ++draws_;
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    const PixelRect screen{0, 0, mapping_.pixels().width, mapping_.pixels().height};
    std::vector<PixelRect> clips;
    if (damage.whole()) {
        ++wholeDraws_;
        clips.push_back(screen);
    } else {
        for (const engine::Rect& r : damage.rects())
            if (PixelRect px = intersection(mapping_.toPixelsAround(r), screen); !px.empty()) clips.push_back(px);
        // A picture is scaled to its frame, and a clipped copy could round its scaling
        // differently: where any of it is drawn again, all of it is.
        for (const Overlay* overlay : overlays_)
            if (overlay->overlayRoot() && overlay->picture())
                if (PixelRect shown = intersection(pictureRect(*overlay->picture()), screen); !shown.empty())
                    for (PixelRect& clip : clips)
                        if (clip.meets(shown)) clip = united(clip, shown);
    }
    for (const PixelRect& clip : clips) drawRegion(layers, clip, damage.whole());
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (window_ && !onTexture_) {
        if (damage.whole()) unpresentedWhole_ = true;
        else unpresented_.insert(unpresented_.end(), clips.begin(), clips.end());
    }
}

void SdlRenderer::drawRegion(const std::vector<const engine::Scene*>& layers, const PixelRect& clip, bool whole) {
    SDL_Rect c = sdl(clip);
    SDL_RenderSetClipRect(renderer_, &c);
    // Drawing starts at the last opaque panel that covers the whole rect; without one, over
    // the bars, and the canvas's black unless an opaque panel covers the canvas's part.
    const PixelRect canvas = mapping_.canvasPixels();
    const PixelRect canvasPart = intersection(clip, canvas);
    int index = 0, from = -1;
    bool canvasCovered = canvasPart.empty();
    forEachDrawn(layers, [&](const engine::Element& e, const Frame& frame, const Overlay*) {
        if (occludes(e, frame, clip)) from = index;
        else if (!canvasCovered && occludes(e, frame, canvasPart)) canvasCovered = true;
        ++index;
    });
    if (from < 0) {
        Color bars{0, 0, 0, 255};
        if (!layers.empty() && layers.front() && layers.front()->root().background())
            bars = shaded(*layers.front()->root().background(), 0.6f);
        const engine::Size size = mapping_.pixels();
        fillRect({0, 0, size.width, canvas.y}, bars);
        fillRect({0, canvas.y + canvas.h, size.width, size.height - canvas.y - canvas.h}, bars);
        fillRect({0, canvas.y, canvas.x, canvas.h}, bars);
        fillRect({canvas.x + canvas.w, canvas.y, size.width - canvas.x - canvas.w, canvas.h}, bars);
        if (!canvasCovered) fillRect(canvas, {0, 0, 0, 255});
    }
    index = 0;
    forEachDrawn(layers, [&](const engine::Element& e, const Frame& frame, const Overlay* overlay) {
        if (index++ < from) return;
        const OverlayPicture* picture = overlay ? overlay->picture() : nullptr;
        if (picture && picture->frame != &e) picture = nullptr;
        // The layers' elements were measured as the runtime marked them; an overlay's are
        // measured here.
        if (whole || (overlay ? extent(e, frame) : mapping_.toPixelsAround(e.drawnBounds())).meets(clip))
            drawElement(e, frame);
        if (picture && (whole || pictureRect(*picture).meets(clip))) drawPicture(*picture);
    });
}

void SdlRenderer::drawElement(const engine::Element& e, const Frame& frame) {
    Layout l = layout(e, frame);
    if (l.box.empty()) return;
    float opacity = frame.opacity;
    switch (e.kind()) {
    case ElementKind::Panel:
        if (e.background()) fillRounded(l.box, l.radius, faded(*e.background(), opacity));
        break;
    case ElementKind::Label:
        if (l.text) copyTinted(l.text->texture, nullptr, l.textAt, faded(e.textColor(), opacity));
        break;
    case ElementKind::Button: drawButton(e, l, opacity); break;
    case ElementKind::TextInput: drawInput(e, l, opacity); break;
    case ElementKind::Image:
        if (e.markDrawn())
            if (SDL_Texture* t = markTexture(e.shape(), l.box.w, l.box.h))
                copyTinted(t, nullptr, l.box, faded(e.textColor(), opacity));
        break;
    case ElementKind::Object:
    case ElementKind::AudioSource: break;
    }
}

void SdlRenderer::drawButton(const engine::Element& e, const Layout& l, float opacity) {
    if (drawnFaded(e)) opacity *= notInteractableFade;
    // Pressed while the pointer holds it and on, after the tap, until the step it started runs;
    // the chosen one of a choice stays pressed in.
    bool pressed = e.interactable() ? &e == pressed_ || e.held()
                                    : e.notInteractableLook() == engine::NotInteractableLook::Chosen;
    if (e.background()) {
        Color bg = *e.background();
        fillRounded(l.box, l.radius, faded(pressed ? shaded(bg, pressedShade) : bg, opacity));
    } else if (pressed) {
        fillRounded(l.box, l.radius, faded({255, 255, 255, 40}, opacity));
    }
    if (e.outline().a > 0) {
        float width = (e.outlineWidth() > 0 ? e.outlineWidth() : defaultOutlineWidth) * l.textUnit;
        strokeRounded(l.box, l.radius, std::max(1, static_cast<int>(std::lround(width))), faded(e.outline(), opacity));
    }
    if (l.text) copyTinted(l.text->texture, nullptr, l.textAt, faded(e.textColor(), opacity));
}

void SdlRenderer::drawInput(const engine::Element& e, const Layout& l, float opacity) {
    bool focused = &e == focused_;
    int line = std::max(1, static_cast<int>(std::lround(3 * l.textUnit)));
    if (e.background()) {
        fillRounded(l.box, l.radius, faded(*e.background(), opacity));
        if (focused) strokeRounded(l.box, l.radius, line, faded(focusColour, opacity));
    } else {
        // A field without a background of its own is drawn as a line under its text.
        Color rule = focused ? focusColour : faded(e.textColor(), 0.45f);
        fillRect({l.box.x, l.box.y + l.box.h - line, l.box.w, line}, faded(rule, opacity));
    }
    if (l.text)
        copyTinted(l.text->texture, nullptr, l.textAt,
                   faded(e.textColor(), e.text().empty() ? opacity * placeholderFade : opacity));
    if (focused) fillRect(l.caret, faded(e.textColor(), opacity));
}

const TextTexture* SdlRenderer::placeText(const engine::Element& e, const std::string& text, const PixelRect& box,
                                          float unit, PixelRect& at) {
    if (text.empty() || box.w <= 0) return nullptr;
    int size = static_cast<int>(std::lround(e.fontSize() * unit));
    TextRequest request{
        std::string(TextCache::shownPart(text, size, box.w, box.h)), size, e.bold(), e.align(), box.w, box.h};
    const TextTexture* t = text_->get(request);
    if (!t) return nullptr;
    int x = box.x;
    if (e.align() == engine::Align::Centre) x = box.x + (box.w - t->width) / 2;
    else if (e.align() == engine::Align::Right) x = box.x + box.w - t->width;
    at = {x, box.y + (box.h - t->height) / 2, t->width, t->height};
    return t;
}

SDL_Texture* SdlRenderer::pictureTexture(const OverlayPicture& picture) {
    if (picture.path != picturePath_ || picture.generation != pictureGeneration_) {
        if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
        pictureTexture_ = IMG_LoadTexture(renderer_, picture.path.c_str());
        picturePath_ = picture.path;
        pictureGeneration_ = picture.generation;
    }
    return pictureTexture_;
}

PixelRect SdlRenderer::pictureRect(const OverlayPicture& picture) {
    if (!picture.frame || !picture.frame->visible()) return {};
    SDL_Texture* texture = pictureTexture(picture);
    int tw = 0, th = 0;
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return {};
    PixelRect frame = inset(mapping_.toPixels(picture.frame->worldRect()), 4, 4);
    float k = std::min(static_cast<float>(frame.w) / tw, static_cast<float>(frame.h) / th);
    int w = static_cast<int>(tw * k), h = static_cast<int>(th * k);
    return {frame.x + (frame.w - w) / 2, frame.y + (frame.h - h) / 2, w, h};
}

void SdlRenderer::drawPicture(const OverlayPicture& picture) {
    PixelRect dest = pictureRect(picture);
    if (dest.empty()) return;
    SDL_Rect d = sdl(dest);
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, &d);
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
