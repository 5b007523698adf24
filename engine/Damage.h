#pragma once

// Damage tracking's region: the dirty rectangles of the screen to draw again, in canvas units.
// It says where to draw, not what: the runtime fills it, a renderer clips to it.

#include <cstddef>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

// Where the screen must be drawn again: a few rects in canvas units (they may reach past the
// canvas into the bars around it), or the whole screen. A rect that lies mostly over another
// is merged with it, and past `maxRects` the two whose union wastes least are merged, so the
// list stays short and a renderer can walk the scene once per rect.
class DamageRegion {
public:
    static constexpr std::size_t maxRects = 8;

    void add(const Rect& rect);
    void addWhole();
    void clear();

    bool empty() const { return !whole_ && rects_.empty(); }
    bool whole() const { return whole_; }
    // Empty when the region is the whole screen.
    const std::vector<Rect>& rects() const { return rects_; }
    // The rects' areas summed, in square canvas units.
    float area() const;
    bool meets(const Rect& rect) const;

private:
    std::vector<Rect> rects_;
    bool whole_ = false;
};

}  // namespace engine
