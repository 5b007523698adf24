#include "engine/ElementBuilders.h"

namespace engine::build {

namespace {

Element& add(Element& parent, ElementKind kind, const std::string& name, Rect rect) {
    auto e = std::make_unique<Element>(kind, name);
    e->setRect(rect);
    Element& added = parent.addChild(std::move(e));
    if (parent.scene()) added.attachTo(parent.scene());
    return added;
}

}  // namespace

Element& panel(Element& parent, Rect rect, Color background, float radius) {
    Element& e = add(parent, ElementKind::Panel, "", rect);
    e.setBackground(background);
    e.setCornerRadius(radius);
    return e;
}

Element& label(Element& parent, Rect rect, const std::string& text, float size, Color colour, Align align,
               bool bold) {
    Element& e = add(parent, ElementKind::Label, "", rect);
    e.setText(text);
    e.setFontSize(size);
    e.setTextColor(colour);
    e.setAlign(align);
    e.setBold(bold);
    return e;
}

Element& button(Element& parent, const std::string& name, Rect rect, const std::string& text,
                Color background, Color textColour, float size) {
    Element& e = add(parent, ElementKind::Button, name, rect);
    e.setText(text);
    e.setFontSize(size);
    e.setTextColor(textColour);
    e.setBold(true);
    e.setBackground(background);
    e.setCornerRadius(12);
    return e;
}

Element& mark(Element& parent, Rect rect, const std::string& shape, Color colour) {
    Element& e = add(parent, ElementKind::Image, "", rect);
    e.setShape(shape);
    e.setTextColor(colour);
    return e;
}

std::unique_ptr<Element> root(const std::string& name, Color veil) {
    auto e = std::make_unique<Element>(ElementKind::Panel, name);
    e->setRect({0, 0, canvasWidth, canvasHeight});
    tall(*e, {0, 0, canvasHeight, canvasWidth});
    e->setBackground(veil);
    return e;
}

Element& tall(Element& e, Rect rect) {
    LayoutValues other;
    other.rect = rect;
    e.setOtherLayoutValues(other);
    return e;
}

void setCanvas(Element& root, CanvasShape canvas) {
    const Layout layout = layoutFor(canvas);
    root.walk([layout](Element& e) { e.setLayout(layout); });
    root.setCanvasGrowth(growthOf(canvas));
}

}  // namespace engine::build
