#include "backends/shared/ScreenMirror.h"

#include <map>

#include "engine/Scene.h"

namespace shared {

namespace {

using engine::Element;
using engine::ElementKind;
using engine::Visit;

bool holds(const Element& outer, const Element* inner) {
    for (const Element* up = inner; up; up = up->parent())
        if (up == &outer) return true;
    return false;
}

bool insideButton(const Element& e) {
    for (const Element* up = e.parent(); up; up = up->parent())
        if (up->kind() == ElementKind::Button) return true;
    return false;
}

// Every drawn element of the trees, in drawing order, with its place in that order.
struct Drawn {
    std::vector<const Element*> order;
    std::map<const Element*, std::size_t> place;
    void add(const Element& root) {
        root.walk([this](const Element& e) {
            if (!e.visible() || e.destroyed()) return Visit::SkipChildren;
            place[&e] = order.size();
            order.push_back(&e);
            return Visit::Continue;
        });
    }
};

void addItem(std::vector<MirrorItem>& out, const Element& e, bool usable) {
    MirrorItem item;
    item.element = &e;
    item.rect = e.worldRect();
    item.usable = usable;
    if (e.kind() == ElementKind::Button) {
        item.role = MirrorItem::Role::Button;
        item.label = captionOf(e);
    } else if (e.kind() == ElementKind::TextInput) {
        item.role = MirrorItem::Role::Field;
        item.label = e.text().empty() ? e.placeholder() : e.text();
    } else {
        item.label = e.text();
    }
    if (!item.label.empty()) out.push_back(std::move(item));
}

}  // namespace

std::string captionOf(const Element& button) {
    if (!button.text().empty()) return button.text();
    std::string caption;
    button.walk([&](const Element& e) {
        if (!e.visible()) return Visit::SkipChildren;
        if (&e != &button && e.kind() == ElementKind::Label && !e.text().empty())
            caption += (caption.empty() ? "" : " ") + e.text();
        return Visit::Continue;
    });
    return caption;
}

std::vector<MirrorItem> mirrorOf(const engine::Runtime& runtime, const Element* overlay) {
    std::vector<MirrorItem> out;
    Drawn drawn;
    if (overlay) {
        drawn.add(*overlay);
        for (const Element* e : drawn.order) {
            if (e->kind() == ElementKind::Button)
                addItem(out, *e, e->interactable());
            else if (e->kind() == ElementKind::Label && !insideButton(*e))
                addItem(out, *e, true);
        }
        return out;
    }
    // The survivors of scene loads are drawn over the scene, and hit first.
    if (const engine::Scene* scene = runtime.scene()) drawn.add(scene->root());
    drawn.add(runtime.survivors().root());
    for (const Element* e : drawn.order) {
        const ElementKind kind = e->kind();
        const bool target = kind == ElementKind::Button || kind == ElementKind::TextInput;
        if (!target && (kind != ElementKind::Label || insideButton(*e))) continue;
        const engine::TapResult hit = runtime.hitTest(e->worldRect().centre());
        if (target) {
            // Reached at its centre, as a finger's tap there would be.
            if (hit.target && holds(*e, hit.target))
                addItem(out, *e, hit.outcome == engine::TapOutcome::Handled);
            continue;
        }
        // A text is covered by what catches taps over it: a pop-up's veil, a page in front.
        const bool covered = hit.target && !holds(*hit.target, e) && drawn.place.count(hit.target) &&
                             drawn.place[hit.target] > drawn.place[e];
        if (!covered) addItem(out, *e, true);
    }
    return out;
}

}  // namespace shared
