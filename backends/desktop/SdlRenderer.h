#pragma once

// The engine's renderer on SDL2: draws the scene's elements (and the backend's overlays over
// them) on the 1280 x 720 canvas, scaled uniformly to the window's pixels and letterboxed.
// What each element draws, what it covers and which elements a damaged region draws again are
// decided once for every backend (backends/shared/ScenePainter); this file draws the
// primitives with SDL2.
// Implements: filled and outlined rects with rounded corners (from anti-aliased quarter discs),
// text (DejaVu Sans through SDL2_ttf, laid out as backends/shared/TextLayout says), selection
// marks (tick, dot, ring) from the shared masks, the share sheet's picture, clipping to a
// damaged rect, and reading the drawn picture back as 8-bit RGB.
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
#include "backends/shared/ScenePainter.h"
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

class SdlRenderer final : public engine::Renderer, private shared::PaintTarget {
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
    void addOverlay(const Overlay* overlay) { painter_.addOverlay(overlay); }
    // The button held down (drawn pressed) and the input that has the keyboard (its caret).
    // Only compared, never followed: either may be gone by the next picture.
    void setPressed(const engine::Element* element) { painter_.state().pressed = element; }
    void setFocusedInput(const engine::Element* element) { painter_.state().focused = element; }

    // Drawings done, and how many of them were whole.
    std::uint64_t drawCount() const { return draws_; }
    std::uint64_t wholeDrawCount() const { return wholeDraws_; }
    const TextCache& textCache() const { return *text_; }

private:
    SdlRenderer() = default;
    engine::Status setUp(FontLibrary& fonts);

    // The primitives the shared painter draws with.
    void clip(const PixelRect* rect) override;
    void fillRect(const PixelRect& r, engine::Color c) override;
    void fillRounded(const PixelRect& r, float radius, engine::Color c) override;
    void strokeRounded(const PixelRect& r, float radius, int width, engine::Color c) override;
    std::optional<engine::Size> textSize(const shared::TextRequest& request) override;
    void drawText(const shared::TextRequest& request, const PixelRect& at, engine::Color c) override;
    void mark(const std::string& shape, const PixelRect& r, engine::Color c) override;
    std::optional<engine::Size> pictureSize(const OverlayPicture& picture) override;
    void drawPicture(const OverlayPicture& picture, const PixelRect& at) override;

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
    shared::ScenePainter painter_{*this};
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
