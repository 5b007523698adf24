#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"

namespace engine {

class Scene;

// Draws the loaded scene (and the objects that survive scene loads, on top) and reads the
// drawn picture back. Implemented by the backends; the engine only says when to draw.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const std::vector<const Scene*>& layers) = 0;
    // The last drawn picture at the screen's full size.
    virtual RgbImage readScreen() = 0;
};

}  // namespace engine
