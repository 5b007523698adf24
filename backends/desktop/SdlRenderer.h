#pragma once

// The engine's renderer on SDL2: draws the scene's elements (and the backend's overlays over
// them) on the 1280 x 720 canvas, scaled uniformly to the window's pixels and letterboxed.
// Implements: panels (background, rounded corners), labels (DejaVu Sans through SDL2_ttf,
// aligned, wrapped and fitted to their box, cut with an ellipsis where even the smallest size
// does not fit), buttons (background, caption, outline colour, a pressed look while held and
// after a tap until the step it started runs, a faded look when not interactable, or a
// pressed-in one for the chosen one of a choice), selection marks (tick, dot, ring; drawn while enabled),
// text inputs (field, placeholder, caret while focused), element scales, and reading the
// drawn picture back as 8-bit RGB.
// Damage: each element's coverage (its box, and the text or caret reaching out of it), and
// drawing a damaged region rect by rect, clipped: the elements whose drawn bounds meet the
// rect, over the backdrop. Drawing starts at the last opaque panel that covers the rect (so
// a shown advert hides what is under it without drawing it), the canvas's black is left out
// where an opaque panel covers it (the scene's own background), and the bars around the
// canvas are filled where they are, never under it.
// Three targets: a window on SDL's software renderer (drawn straight into the window's
// surface, so that only the damaged rects are presented), a window on a hardware renderer
// (drawn into a texture, which is shown whole), and an offscreen picture (SDL's software
// renderer, no display; the headless driver's screenshots and the tests).
// Does not: clip children to their parent, animate, or draw audio sources and plain objects.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "backends/desktop/TextCache.h"
#include "backends/shared/CanvasMapping.h"
#include "backends/shared/Overlay.h"
#include "engine/Renderer.h"
#include "engine/Result.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace shared {
struct Mask;
}

namespace desktop {

class FontLibrary;
using shared::CanvasMapping;
using shared::Mask;
using shared::Overlay;
using shared::OverlayPicture;
using shared::PixelRect;

class SdlRenderer final : public engine::Renderer {
public:
    static engine::Result<std::unique_ptr<SdlRenderer>> forWindow(SDL_Window* window, FontLibrary& fonts);
    static engine::Result<std::unique_ptr<SdlRenderer>> offscreen(engine::Size size, FontLibrary& fonts);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    engine::Rect coverage(const engine::Element& element) override;
    void draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion& damage) override;
    engine::RgbImage readScreen() override;

    // Window: shows what was drawn since the last present: the damaged rects on the software
    // path, the whole picture on a hardware renderer.
    void present();
    // Window: shows the whole last picture again (after the window was exposed).
    void presentAgain();
    // Window: takes the drawable's current size; true when it changed, and a redraw is due.
    bool refreshSize();

    const CanvasMapping& mapping() const { return mapping_; }
    engine::Size screenSize() const { return mapping_.pixels(); }
    // SDL's name of the renderer in use ("opengl", "software", ...).
    std::string backendName() const;
    bool accelerated() const;

    // Drawn over the scenes in the order added, each while it is up.
    void addOverlay(const Overlay* overlay) { overlays_.push_back(overlay); }
    // The button held down (drawn pressed) and the input that has the keyboard (its caret).
    // Only compared, never followed: either may be gone by the next picture.
    void setPressed(const engine::Element* element) { pressed_ = element; }
    void setFocusedInput(const engine::Element* element) { focused_ = element; }

    // Drawings done, and how many of them were whole.
    std::uint64_t drawCount() const { return draws_; }
    std::uint64_t wholeDrawCount() const { return wholeDraws_; }
    const TextCache& textCache() const { return *text_; }

private:
    SdlRenderer() = default;
    engine::Status setUp(FontLibrary& fonts);

    // An element's placement on the canvas (as Element::worldRect finds it) and the
    // opacity that its ancestors give it.
    struct Frame {
        engine::Placement place;
        float opacity = 1;
    };
    // Where an element's parts land in pixels: what drawing it draws, and measuring it finds.
    struct Layout {
        PixelRect box;
        float unit = 1;      // pixels per canvas unit of outlines and radii
        float textUnit = 1;  // pixels per canvas unit of text
        float radius = 0;
        const TextTexture* text = nullptr;  // a label's, caption, input's text or placeholder
        PixelRect textAt;
        PixelRect caret;  // a focused input's
    };

    // Calls visit(element, frame, overlay) for every element drawn, in drawing order: the
    // layers, then each overlay that is up (overlay null for the layers' elements).
    template <typename Visitor>
    void forEachDrawn(const std::vector<const engine::Scene*>& layers, Visitor&& visit);
    Layout layout(const engine::Element& e, const Frame& frame);
    PixelRect extent(const engine::Element& e, const Frame& frame);
    bool occludes(const engine::Element& e, const Frame& frame, const PixelRect& area) const;
    PixelRect pictureRect(const OverlayPicture& picture);

    void drawRegion(const std::vector<const engine::Scene*>& layers, const PixelRect& clip, bool whole);
    void drawElement(const engine::Element& e, const Frame& frame);
    void drawButton(const engine::Element& e, const Layout& l, float opacity);
    void drawInput(const engine::Element& e, const Layout& l, float opacity);
    const TextTexture* placeText(const engine::Element& e, const std::string& text, const PixelRect& box, float unit,
                                 PixelRect& at);
    void drawPicture(const OverlayPicture& picture);

    void fillRect(const PixelRect& r, engine::Color c);
    void fillRounded(const PixelRect& r, float radius, engine::Color c);
    void strokeRounded(const PixelRect& r, float radius, int width, engine::Color c);
    void copyCorners(SDL_Texture* circle, const PixelRect& r, int radius, engine::Color c);
    void copyTinted(SDL_Texture* texture, const PixelRect* source, const PixelRect& dest, engine::Color c);
    SDL_Texture* circleTexture(int radius, int stroke);
    SDL_Texture* markTexture(const std::string& shape, int width, int height);
    SDL_Texture* maskTexture(const Mask& mask);
    SDL_Texture* pictureTexture(const OverlayPicture& picture);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen only
    bool onTexture_ = false;          // window on a hardware renderer: drawn into target_
    SDL_Texture* target_ = nullptr;
    CanvasMapping mapping_;
    std::unique_ptr<TextCache> text_;
    std::map<std::tuple<std::string, int, int, int>, SDL_Texture*> shapes_;
    std::vector<const Overlay*> overlays_;
    const engine::Element* pressed_ = nullptr;
    const engine::Element* focused_ = nullptr;
    SDL_Texture* pictureTexture_ = nullptr;
    std::string picturePath_;
    std::uint64_t pictureGeneration_ = 0;
    std::uint64_t draws_ = 0;
    std::uint64_t wholeDraws_ = 0;
    // Software window: what was drawn since the last present.
    std::vector<PixelRect> unpresented_;
    bool unpresentedWhole_ = false;
};

}  // namespace desktop
