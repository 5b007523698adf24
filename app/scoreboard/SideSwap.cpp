#include "app/scoreboard/SideSwap.h"

#include <string>
#include <utility>

#include "engine/Runtime.h"

namespace app::scoreboard {

namespace {

using engine::Layout;

const char* const swappedValue = "SideSwap.swapped";

// Mirrors an element's wide layout about the middle of its parent's box, and everything inside
// it about the middle of its own: its rect, its anchors (what held to the left edge holds to the
// right) and its text's alignment.
void mirrorIn(engine::Element& e, float parentWidth) {
    engine::LayoutValues v = e.valuesIn(Layout::Wide);
    engine::Rect& r = *v.rect;
    r.x = parentWidth - r.x - r.w;
    engine::Anchors& a = *v.anchors;
    a = {1 - a.right, a.top, 1 - a.left, a.bottom};
    if (*v.align == engine::Align::Left)
        v.align = engine::Align::Right;
    else if (*v.align == engine::Align::Right)
        v.align = engine::Align::Left;
    e.setValuesIn(Layout::Wide, v);
    for (std::size_t i = 0; i < e.childCount(); ++i) mirrorIn(*e.child(i), r.w);
}

// Puts two elements in each other's place in the tall layout: rect and anchors.
void exchangeTall(engine::Element& a, engine::Element& b) {
    engine::LayoutValues va = a.valuesIn(Layout::Tall), vb = b.valuesIn(Layout::Tall);
    engine::LayoutValues placeA, placeB;
    placeA.rect = vb.rect;
    placeA.anchors = vb.anchors;
    placeB.rect = va.rect;
    placeB.anchors = va.anchors;
    a.setValuesIn(Layout::Tall, placeA);
    b.setValuesIn(Layout::Tall, placeB);
}

}  // namespace

void SideSwap::bind(engine::Binder& b) {
    b.audio("btnClickSound", btnClickSound_);
    b.button("swapSides", button_);
    const char* names[] = {"side1Panel", "side2Panel", "team1Add", "team2Add", "team1Minus", "team2Minus"};
    for (std::size_t i = 0; i < swapped_.size(); ++i) b.element(names[i], swapped_[i]);
    const char* arrows[] = {"teamALeftArrow", "teamBLeftArrow", "teamARightArrow", "teamBRightArrow"};
    for (std::size_t i = 0; i < arrows_.size(); ++i) b.label(arrows[i], arrows_[i]);
}

void SideSwap::update(double) { pointArrows(); }

void SideSwap::pointArrows() {
    // The serve arrows point the other way on a mirrored board: turned, not upright.
    const bool mirrored = swapped() && runtime().layout() == Layout::Wide;
    for (std::size_t i = 0; i < arrows_.size(); ++i)
        arrows_[i]->setText((i < 2) != mirrored ? "\u25c0" : "\u25b6");
}

void SideSwap::handlers(engine::HandlerTable& t) {
    t.add("swapSides", [this] { swapSides(); });
}

void SideSwap::awake() {
    if (swapped()) swap();
}

bool SideSwap::swapped() const { return runtime().classValue(swappedValue) != 0; }

void SideSwap::swapSides() {
    btnClickSound_->play();
    std::int64_t& value = runtime().classValue(swappedValue);
    value = value ? 0 : 1;
    swap();
}

void SideSwap::swap() {
    // Both layouts at once, so that the board stands as chosen whichever way the phone turns.
    for (engine::Element* e : swapped_) {
        engine::Element* parent = e->parent();
        mirrorIn(*e, parent ? parent->rectIn(Layout::Wide).w : engine::canvasWidth);
    }
    for (std::size_t i = 0; i + 1 < swapped_.size(); i += 2) exchangeTall(*swapped_[i], *swapped_[i + 1]);
    pointArrows();
    // The button shows which way the board stands.
    button_->setOutline(swapped() ? engine::Color{0xff, 0x8a, 0x1f, 255} : engine::Color{0, 0, 0, 0});
}

}  // namespace app::scoreboard
