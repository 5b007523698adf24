#pragma once

// The one hit test over an element tree: the topmost element under a point that a predicate
// takes. It decides nothing about taps: Runtime::hitTest says which elements catch them.

#include "engine/Element.h"
#include "engine/Geometry.h"

namespace engine {

// The topmost element of root's subtree under a canvas point that `accepts` takes, searched
// in the reverse of drawing order; hidden and destroyed subtrees are left out. Null when
// none. The runtime takes the elements that catch taps; a backend's overlay its buttons.
template <typename Node, typename Accepts>
Node* topmostAt(Node& root, Point canvasPoint, Accepts&& accepts) {
    Node* hit = nullptr;
    root.walkReverse([](const Element& e) { return e.visible() && !e.destroyed(); },
                     [&](Node& e) {
                         if (!accepts(e) || !e.worldRect().contains(canvasPoint)) return Visit::Continue;
                         hit = &e;
                         return Visit::Stop;
                     });
    return hit;
}

}  // namespace engine
