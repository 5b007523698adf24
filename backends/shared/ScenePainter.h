#pragma once

// What every renderer draws for the scene's elements, decided once: the bars around the
// canvas, panels (background, rounded corners), labels, buttons (background, caption, outline,
// a pressed look while held and a faded look, children included, when not interactable),
// selection marks while enabled, text inputs (field or underline, placeholder, caret while
// focused), element scales and the overlays on top. A backend draws the primitives through
// PaintTarget, in whole pixels of its surface.
// Does not: clip children to their parent, animate, or draw audio sources and plain objects.

#include <optional>
#include <string>
#include <vector>

#include "backends/shared/CanvasMapping.h"
#include "backends/shared/Overlay.h"
#include "backends/shared/TextLayout.h"
#include "engine/Element.h"

namespace engine {
class Scene;
}

namespace shared {

class PaintTarget {
public:
    virtual ~PaintTarget() = default;
    // The whole surface, bars included.
    virtual void clear(engine::Color colour) = 0;
    virtual void fillRect(const PixelRect& rect, engine::Color colour) = 0;
    virtual void fillRounded(const PixelRect& rect, float radius, engine::Color colour) = 0;
    virtual void strokeRounded(const PixelRect& rect, float radius, int width, engine::Color colour) = 0;
    // Lays the text out in `box` (layOutText) and draws it where placeText puts it; returns
    // that rect, or nothing when nothing was drawn.
    virtual std::optional<PixelRect> text(const TextRequest& request, const PixelRect& box,
                                          engine::Color colour) = 0;
    // A selection mark ("tick", "dot", "ring") filling the rect.
    virtual void mark(const std::string& shape, const PixelRect& rect, engine::Color colour) = 0;
    // A picture file shown in an overlay's frame; a backend without such overlays ignores it.
    virtual void picture(const OverlayPicture& /*picture*/, const PixelRect& /*frame*/) {}
};

// What the input of the moment adds to the look. Only compared, never followed: either may be
// gone by the next picture.
struct PaintState {
    const engine::Element* pressed = nullptr;  // the button held down
    const engine::Element* focused = nullptr;  // the input that has the keyboard
};

// The text's rect of `width` x `height` in its box: aligned across, centred up and down.
PixelRect placeText(int width, int height, const PixelRect& box, engine::Align align);

// Draws the layers (the loaded scene, then the objects that survive loads) and the overlays
// that are up, in that order.
void paintScenes(const std::vector<const engine::Scene*>& layers, const std::vector<const Overlay*>& overlays,
                 const CanvasMapping& mapping, const PaintState& state, PaintTarget& target);

}  // namespace shared
