#include "app/scoreboard/SideSwap.h"

#include <string>

#include "engine/Runtime.h"

namespace app::scoreboard {

namespace {

const char* const swappedValue = "SideSwap.swapped";

// Mirrors an element about the middle of its parent's box, and everything inside it about
// the middle of its own.
void mirrorIn(engine::Element& e, float parentWidth) {
    engine::Rect r = e.rect();
    r.x = parentWidth - r.x - r.w;
    e.setRect(r);
    if (e.align() == engine::Align::Left)
        e.setAlign(engine::Align::Right);
    else if (e.align() == engine::Align::Right)
        e.setAlign(engine::Align::Left);
    if (e.kind() == engine::ElementKind::Label) {
        // The serve arrows point the other way.
        if (e.text() == "\u25b6")
            e.setText("\u25c0");
        else if (e.text() == "\u25c0")
            e.setText("\u25b6");
    }
    for (std::size_t i = 0; i < e.childCount(); ++i) mirrorIn(*e.child(i), r.w);
}

}  // namespace

void SideSwap::bind(engine::Binder& b) {
    b.audio("btnClickSound", btnClickSound_);
    b.button("swapSides", button_);
    const char* names[] = {"side1Panel", "side2Panel", "team1Add", "team2Add", "team1Minus", "team2Minus"};
    for (std::size_t i = 0; i < mirrored_.size(); ++i) b.element(names[i], mirrored_[i]);
}

void SideSwap::handlers(engine::HandlerTable& t) {
    t.add("swapSides", [this] { swapSides(); });
}

void SideSwap::awake() {
    if (swapped()) mirror();
}

bool SideSwap::swapped() const { return runtime().classValue(swappedValue) != 0; }

void SideSwap::swapSides() {
    btnClickSound_->play();
    std::int64_t& value = runtime().classValue(swappedValue);
    value = value ? 0 : 1;
    mirror();
}

void SideSwap::mirror() {
    for (engine::Element* e : mirrored_)
        mirrorIn(*e, e->parent() ? e->parent()->rect().w : engine::canvasWidth);
    // The button shows which way the board stands.
    button_->setOutline(swapped() ? engine::Color{0xff, 0x8a, 0x1f, 255} : engine::Color{0, 0, 0, 0});
}

}  // namespace app::scoreboard
