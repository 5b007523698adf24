#include "backends/shared/Overlay.h"

#include "engine/HitTest.h"
#include "engine/Runtime.h"

namespace shared {

const engine::Element* buttonAt(const engine::Element& root, engine::Point p) {
    return engine::topmostAt(root, p, [](const engine::Element& e) {
        return e.kind() == engine::ElementKind::Button && e.interactable();
    });
}

void fitLayout(engine::Size screen, engine::Runtime& runtime, std::initializer_list<Overlay*> overlays) {
    engine::Layout layout = engine::layoutFor(screen);
    runtime.setLayout(layout);
    for (Overlay* overlay : overlays) overlay->setLayout(layout);
}

}  // namespace shared
