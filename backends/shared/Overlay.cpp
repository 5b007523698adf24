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

namespace build {

engine::Element& tall(engine::Element& e, engine::Rect rect) {
    engine::LayoutValues other;
    other.rect = rect;
    e.setOtherLayoutValues(other);
    return e;
}

void setLayout(engine::Element& root, engine::Layout layout) {
    root.walk([layout](engine::Element& e) { e.setLayout(layout); });
}

namespace {

engine::Element& add(engine::Element& parent, engine::ElementKind kind, const std::string& name, engine::Rect rect) {
    auto e = std::make_unique<engine::Element>(kind, name);
    e->setRect(rect);
    return parent.addChild(std::move(e));
}

}  // namespace

engine::Element& panel(engine::Element& parent, engine::Rect rect, engine::Color background, float radius) {
    engine::Element& e = add(parent, engine::ElementKind::Panel, "", rect);
    e.setBackground(background);
    e.setCornerRadius(radius);
    return e;
}

engine::Element& label(engine::Element& parent, engine::Rect rect, const std::string& text, float size,
                       engine::Color colour, engine::Align align, bool bold) {
    engine::Element& e = add(parent, engine::ElementKind::Label, "", rect);
    e.setText(text);
    e.setFontSize(size);
    e.setTextColor(colour);
    e.setAlign(align);
    e.setBold(bold);
    return e;
}

engine::Element& button(engine::Element& parent, const std::string& name, engine::Rect rect, const std::string& text,
                        engine::Color background, engine::Color textColour, float size) {
    engine::Element& e = add(parent, engine::ElementKind::Button, name, rect);
    e.setText(text);
    e.setFontSize(size);
    e.setTextColor(textColour);
    e.setBold(true);
    e.setBackground(background);
    e.setCornerRadius(12);
    return e;
}

engine::Element& mark(engine::Element& parent, engine::Rect rect, const std::string& shape, engine::Color colour) {
    engine::Element& e = add(parent, engine::ElementKind::Image, "", rect);
    e.setShape(shape);
    e.setTextColor(colour);
    return e;
}

std::unique_ptr<engine::Element> root(const std::string& name, engine::Color veil) {
    auto e = std::make_unique<engine::Element>(engine::ElementKind::Panel, name);
    e->setRect({0, 0, engine::canvasWidth, engine::canvasHeight});
    tall(*e, {0, 0, engine::canvasHeight, engine::canvasWidth});
    e->setBackground(veil);
    return e;
}

}  // namespace build

}  // namespace shared
