#pragma once

// The renderer interface, the seam between the engine and a backend's drawing: draw the layers
// inside the damage, read the picture back. The engine decides when and where (damage
// tracking); each backend decides how (SDL, canvas 2D).

#include <vector>

#include "engine/Damage.h"
#include "engine/Geometry.h"
#include "engine/Image.h"

namespace engine {

class Element;
class Scene;

// Draws the loaded scene (and the objects that survive scene loads, on top) and reads the
// drawn picture back. Implemented by the backends; the engine says when and where to draw.
//
// The runtime keeps, for every element of the layers, what it covered when it was last drawn
// (Element::drawnBounds): it asks `coverage` for each element that changed, just before a
// drawing, and hands `draw` the region made of what those elements covered before and cover
// now. A renderer therefore draws in `draw` exactly the elements whose drawn bounds meet the
// region, each clipped to it, over the backdrop (the bars around the canvas and the canvas's
// own colour) clipped likewise; anything else on the screen stays as it was.
class Renderer {
public:
    virtual ~Renderer() = default;

    // What the element itself would draw now, in canvas units: its box as its ancestors
    // place and scale it, and whatever reaches out of the box (text wider or taller than it,
    // an outline, a caret, the bars when it is a root whose background colours them). Not its
    // children. An empty rect when it draws nothing. Asked only of visible, live elements.
    virtual Rect coverage(const Element& element) = 0;

    // Draws the layers (and whatever the backend draws over them) inside `damage`, or all
    // of the screen when the damage is whole. Never called with an empty region.
    virtual void draw(const std::vector<const Scene*>& layers, const DamageRegion& damage) = 0;

    // The last drawn picture at the screen's full size.
    virtual RgbImage readScreen() = 0;
};

}  // namespace engine
