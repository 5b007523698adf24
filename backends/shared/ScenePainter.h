#pragma once

// What every renderer draws for the scene's elements, and where, decided once: the bars around
// the canvas, panels (background, rounded corners), labels, buttons (background, caption,
// outline, a pressed look while held and after a tap until the step it started runs, a faded
// look, children included, when not interactable, or a pressed-in one for the chosen one of a
// choice), texts cut to what their box shows (backends/shared/TextLayout), selection marks
// while enabled, text inputs (field or underline, placeholder,
// caret while focused), element scales and the overlays on top. A backend draws the primitives
// through PaintTarget, in whole pixels of its surface.
// Damage: each element's coverage (its box, and the text or caret reaching out of it; the bars
// for a root with a background), and drawing a damaged region rect by rect, clipped: the
// elements whose drawn bounds meet the rect, over the backdrop. Drawing starts at the last
// opaque panel that covers the rect (so a shown advert hides what is under it without drawing
// it), the canvas's black is left out where an opaque panel covers it (the scene's own
// background), and the bars around the canvas are filled where they are, never under it. A
// scaled picture (the share sheet's preview) is drawn whole wherever any of it is.
// Does not: clip children to their parent, animate, or draw audio sources and plain objects.

#include <optional>
#include <string>
#include <vector>

#include "backends/shared/CanvasMapping.h"
#include "backends/shared/Overlay.h"
#include "backends/shared/TextLayout.h"
#include "engine/Damage.h"
#include "engine/Element.h"

namespace engine {
class Scene;
}

namespace shared {

class PaintTarget {
public:
    virtual ~PaintTarget() = default;
    // Drawing stays inside the rect from now on (null: anywhere).
    virtual void clip(const PixelRect* rect) = 0;
    virtual void fillRect(const PixelRect& rect, engine::Color colour) = 0;
    virtual void fillRounded(const PixelRect& rect, float radius, engine::Color colour) = 0;
    // An outline `width` pixels wide inside the rect's edge.
    virtual void strokeRounded(const PixelRect& rect, float radius, int width, engine::Color colour) = 0;
    // The size of the text laid out for its box (layOutText); nothing when nothing is drawn.
    virtual std::optional<engine::Size> textSize(const TextRequest& request) = 0;
    // Draws the text laid out for its box at `at` (its textSize, placed by placeText).
    virtual void drawText(const TextRequest& request, const PixelRect& at, engine::Color colour) = 0;
    // A selection mark ("tick", "dot", "ring") filling the rect.
    virtual void mark(const std::string& shape, const PixelRect& rect, engine::Color colour) = 0;
    // A picture file shown in an overlay: its size in pixels, and drawing it scaled into `at`.
    // A backend without such overlays has none.
    virtual std::optional<engine::Size> pictureSize(const OverlayPicture& /*picture*/) {
        return std::nullopt;
    }
    virtual void drawPicture(const OverlayPicture& /*picture*/, const PixelRect& /*at*/) {}
};

// What the input of the moment adds to the look. Only compared, never followed: either may be
// gone by the next picture.
struct PaintState {
    const engine::Element* pressed = nullptr;  // the button held down
    const engine::Element* focused = nullptr;  // the input that has the keyboard
};

// The text's rect of `width` x `height` in its box: aligned across, centred up and down.
PixelRect placeText(int width, int height, const PixelRect& box, engine::Align align);

class ScenePainter {
public:
    explicit ScenePainter(PaintTarget& target) : target_(target) {}

    void setMapping(const CanvasMapping& mapping) { mapping_ = mapping; }
    const CanvasMapping& mapping() const { return mapping_; }
    PaintState& state() { return state_; }
    // Drawn over the layers in the order added, each while it is up.
    void addOverlay(const Overlay* overlay) { overlays_.push_back(overlay); }

    // What the element itself draws now, in canvas units (Renderer::coverage).
    engine::Rect coverage(const engine::Element& element);
    // Draws the layers and the overlays inside the damage (all of the screen when it is
    // whole); returns the rects drawn, in pixels of the screen.
    std::vector<PixelRect> paint(const std::vector<const engine::Scene*>& layers,
                                 const engine::DamageRegion& damage);
    // Where an overlay's picture lands; empty while it is not shown.
    PixelRect pictureRect(const OverlayPicture& picture);

private:
    // An element's placement on the canvas (as Element::worldRect finds it), its rect as its
    // anchors place it, how much larger than its rect that is, and the opacity that its
    // ancestors give it.
    struct Frame {
        engine::Placement place;
        engine::Rect rect;
        engine::Growth growth;
        float opacity = 1;
    };
    static Frame frameOf(const engine::Element& e, const Frame& parent);
    // Where an element's parts land in pixels: what drawing it draws, and measuring it finds.
    struct Layout {
        PixelRect box;
        float unit = 1;      // pixels per canvas unit of radii
        float textUnit = 1;  // pixels per canvas unit of text, outlines and paddings
        float radius = 0;
        std::optional<TextRequest> text;  // a label's, caption, input's text or placeholder
        PixelRect textAt;
        PixelRect caret;  // a focused input's
    };

    template <typename Visitor>
    void forEachDrawn(const std::vector<const engine::Scene*>& layers, Visitor&& visit);
    Layout layout(const engine::Element& e, const Frame& frame);
    std::optional<TextRequest> placeText(const engine::Element& e, const std::string& text,
                                         const PixelRect& box, float unit, PixelRect& at);
    PixelRect extent(const engine::Element& e, const Frame& frame);
    bool occludes(const engine::Element& e, const Frame& frame, const PixelRect& area) const;
    void paintRegion(const std::vector<const engine::Scene*>& layers, const PixelRect& clip, bool whole);
    void drawElement(const engine::Element& e, const Frame& frame);
    void drawButton(const engine::Element& e, const Layout& l, float opacity);
    void drawInput(const engine::Element& e, const Layout& l, float opacity);

    PaintTarget& target_;
    CanvasMapping mapping_;
    PaintState state_;
    std::vector<const Overlay*> overlays_;
};

}  // namespace shared
