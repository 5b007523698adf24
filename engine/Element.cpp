#include "engine/Element.h"

#include <cassert>

#include "engine/Component.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace engine {

const char* kindName(ElementKind kind) {
    switch (kind) {
    case ElementKind::Object: return "object";
    case ElementKind::Panel: return "panel";
    case ElementKind::Label: return "label";
    case ElementKind::Button: return "button";
    case ElementKind::Image: return "image";
    case ElementKind::TextInput: return "input";
    case ElementKind::AudioSource: return "audio";
    }
    return "object";
}

Element::Element(ElementKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

Element::~Element() = default;

Element* Element::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

Element& Element::addChild(std::unique_ptr<Element> child) {
    assert(child && !child->parent_ && "addChild: the child already has a parent");
    child->parent_ = this;
    Element& added = *child;
    children_.push_back(std::move(child));
    added.refreshVisibility(visible_);
    touch();
    return added;
}

std::unique_ptr<Element> Element::releaseChild(Element& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != &child) continue;
        std::unique_ptr<Element> released = std::move(*it);
        children_.erase(it);
        released->parent_ = nullptr;
        touch();
        return released;
    }
    assert(false && "releaseChild: not a child of this element");
    return nullptr;
}

void Element::attachTo(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->attachTo(scene);
}

void Element::touch() {
    if (scene_) scene_->touch();
}

void Element::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    touch();
    std::vector<Element*> changed;
    // Flags first, hooks after: a hook may show or hide again, and must see a settled tree.
    struct Walk {
        static void run(Element& e, bool parentVisible, std::vector<Element*>& changed) {
            bool now = parentVisible && e.shown_;
            if (now == e.visible_) return;
            e.visible_ = now;
            changed.push_back(&e);
            for (auto& c : e.children_) run(*c, now, changed);
        }
    };
    Walk::run(*this, parent_ ? parent_->visible_ : true, changed);
    if (scene_ && !changed.empty()) scene_->visibilityChanged(changed);
}

void Element::refreshVisibility(bool parentVisible) {
    visible_ = parentVisible && shown_;
    for (auto& c : children_) c->refreshVisibility(visible_);
}

void Element::setRect(Rect rect) {
    if (rect_ == rect) return;
    rect_ = rect;
    touch();
}

void Element::setScale(Vec3 scale) {
    if (scale_ == scale) return;
    scale_ = scale;
    touch();
}

void Element::setBackground(std::optional<Color> colour) {
    background_ = colour;
    touch();
}

void Element::setCornerRadius(float radius) {
    cornerRadius_ = radius;
    touch();
}

void Element::setText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    touch();
}

void Element::setFontSize(float size) {
    fontSize_ = size;
    touch();
}

void Element::setTextColor(Color colour) {
    textColor_ = colour;
    touch();
}

void Element::setAlign(Align align) {
    align_ = align;
    touch();
}

void Element::setBold(bool bold) {
    bold_ = bold;
    touch();
}

void Element::setInteractable(bool interactable) {
    if (interactable_ == interactable) return;
    interactable_ = interactable;
    touch();
}

void Element::setOutline(Color colour) {
    if (outline_ == colour) return;
    outline_ = colour;
    touch();
}

void Element::setOutlineWidth(float width) {
    outlineWidth_ = width;
    touch();
}

void Element::setMarkDrawn(bool drawn) {
    if (markDrawn_ == drawn) return;
    markDrawn_ = drawn;
    touch();
}

void Element::setShape(std::string shape) {
    shape_ = std::move(shape);
    touch();
}

void Element::setCharacterLimit(int limit) { characterLimit_ = limit; }

void Element::setPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    touch();
}

void Element::setClip(std::string clip) { clip_ = std::move(clip); }
void Element::setLoop(bool loop) { loop_ = loop; }
void Element::setPlayWhenEnabled(bool play) { playWhenEnabled_ = play; }

void Element::play() {
    if (clip_.empty() || !scene_ || !scene_->runtime()) return;
    scene_->runtime()->platform().audio.play(clip_, loop_ ? platform::Loop::Yes : platform::Loop::No);
}

Component& Element::addComponent(std::unique_ptr<Component> component) {
    component->element_ = this;
    components_.push_back(std::move(component));
    return *components_.back();
}

Rect Element::worldRect() const {
    // Each level maps its local box into its parent's space: offset by its rect, scaled
    // about its own centre.
    float ox = 0, oy = 0, sx = 1, sy = 1;
    std::vector<const Element*> chain;
    for (const Element* e = this; e; e = e->parent_) chain.push_back(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Element& e = **it;
        float lx = e.rect_.x + e.rect_.w / 2 * (1 - e.scale_.x);
        float ly = e.rect_.y + e.rect_.h / 2 * (1 - e.scale_.y);
        ox += sx * lx;
        oy += sy * ly;
        sx *= e.scale_.x;
        sy *= e.scale_.y;
    }
    return {ox, oy, rect_.w * sx, rect_.h * sy};
}

}  // namespace engine
