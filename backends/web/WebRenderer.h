#pragma once

// The engine's renderer in the browser: draws the scenes (and the house advert over them) on a
// canvas with the canvas 2D API, at the screen's own pixels (devicePixelRatio), the canvas's
// 1280 x 720 units scaled uniformly and letterboxed. What each element draws, what it covers and
// which elements a damaged region draws again are the shared painter's
// (backends/shared/ScenePainter), so it looks and redraws as on the desktop.
// Implements: the painter's primitives written into one list of commands per picture, played by
// one call into the page (library_canvas.js): clips to the damaged rects, rects, rounded rects
// and outlines, text in the webfont laid out by backends/shared/TextLayout with the page's
// measures (cached), selection marks from the shared masks (sent once per size, tinted and
// cached by the page), reading the picture back as RGB. Two targets: the page's canvas, and a
// canvas of its own off the page (the headless program's screenshots in the page).
// A small part of the page's canvas that changes alone frame after frame (the clock's seconds, a
// countdown) is drawn on a small canvas laid over it, the layer: the browser then hands its
// compositor that small canvas each second instead of the whole screen's. The layer starts as a
// copy of what the canvas shows there, takes every picture that stays inside it, and is copied
// back into the canvas and hidden before a picture elsewhere; reading the picture back reads it
// too, so what is read is what is shown.
// Does not: draw pictures inside overlays (the browser's share needs none).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "backends/shared/CanvasMapping.h"
#include "backends/shared/Overlay.h"
#include "backends/shared/ScenePainter.h"
#include "backends/shared/TextLayout.h"
#include "engine/Renderer.h"

namespace web {

using shared::PixelRect;

// The page's measures of the webfont, kept: a text is measured once per size and weight.
class PageTextMeasure final : public shared::TextMeasure {
public:
    int width(std::string_view text, int pixelSize, bool bold) override;
    int lineHeight(int pixelSize, bool bold) override;
    int ascent(int pixelSize, bool bold);
    // A font came in: every measure is taken again.
    void forget();

private:
    struct Metrics {
        int ascent = 0;
        int descent = 0;
    };
    const Metrics& metrics(int pixelSize, bool bold);
    std::unordered_map<std::string, int> widths_;
    std::map<std::pair<int, bool>, Metrics> metrics_;
};

class WebRenderer final : public engine::Renderer, private shared::PaintTarget {
public:
    static std::unique_ptr<WebRenderer> onPage();
    static std::unique_ptr<WebRenderer> offscreen(engine::Size size);
    ~WebRenderer() override;
    WebRenderer(const WebRenderer&) = delete;
    WebRenderer& operator=(const WebRenderer&) = delete;

    engine::Rect coverage(const engine::Element& element) override;
    void draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion& damage) override;
    engine::RgbImage readScreen() override;

    // The canvas's backing store in pixels and its size in CSS pixels.
    void resize(engine::Size pixels, engine::Size css);
    const shared::CanvasMapping& mapping() const { return mapping_; }
    engine::Size screenSize() const { return mapping_.pixels(); }

    void addOverlay(const shared::Overlay* overlay) { painter_.addOverlay(overlay); }
    void setPressed(const engine::Element* element) { painter_.state().pressed = element; }
    void setFocusedInput(const engine::Element* element) { painter_.state().focused = element; }
    void fontsChanged();

    // Drawings done, and how many of them were whole.
    std::uint64_t drawCount() const { return draws_; }
    std::uint64_t wholeDrawCount() const { return wholeDraws_; }

private:
    explicit WebRenderer(int surface) : surface_(surface) {}

    void clip(const PixelRect* rect) override;
    void fillRect(const PixelRect& r, engine::Color c) override;
    void fillRounded(const PixelRect& r, float radius, engine::Color c) override;
    void strokeRounded(const PixelRect& r, float radius, int width, engine::Color c) override;
    std::optional<engine::Size> textSize(const shared::TextRequest& request) override;
    void drawText(const shared::TextRequest& request, const PixelRect& at, engine::Color c) override;
    void mark(const std::string& shape, const PixelRect& r, engine::Color c) override;

    void put(std::initializer_list<std::int32_t> words) { ops_.insert(ops_.end(), words); }
    // Where this picture goes, given the rects it draws: the commands that put it there, to come
    // before the picture's own.
    std::vector<std::int32_t> placeOnLayer(const std::vector<PixelRect>& clips, bool whole);
    const shared::TextLayout& layOut(const shared::TextRequest& request);
    int maskId(const std::string& shape, int width, int height);

    int surface_;  // the page's handle of the canvas
    shared::CanvasMapping mapping_;
    shared::ScenePainter painter_{*this};
    std::uint64_t draws_ = 0;
    std::uint64_t wholeDraws_ = 0;
    // The layer over the page's canvas, while it is shown; and the small part the last picture
    // drew alone, which the next picture drawing it again lays the layer over.
    PixelRect layer_;
    PixelRect lastSmall_;

    std::vector<std::int32_t> ops_;
    std::string strings_;
    std::vector<std::uint8_t> maskBytes_;
    std::map<std::tuple<std::string, int, int>, int> masks_;  // those the page holds
    int nextMask_ = 1;
    PageTextMeasure measure_;
    std::unordered_map<shared::TextRequest, shared::TextLayout, shared::TextRequestHash> layouts_;
};

}  // namespace web
