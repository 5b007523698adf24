#include "backends/shared/Overlay.h"

#include "engine/HitTest.h"

namespace shared {

const engine::Element* buttonAt(const engine::Element& root, engine::Point p) {
    return engine::topmostAt(root, p, [](const engine::Element& e) {
        return e.kind() == engine::ElementKind::Button && e.interactable();
    });
}

}  // namespace shared
