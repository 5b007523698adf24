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
    engine::CanvasShape canvas = engine::canvasFor(screen);
    runtime.setCanvas(canvas);
    for (Overlay* overlay : overlays) overlay->setCanvas(canvas);
}

}  // namespace shared
