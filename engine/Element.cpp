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
    assert(walking_ == 0 && "addChild: a walk is going through this element's children");
    child->parent_ = this;
    Element& added = *child;
    children_.push_back(std::move(child));
    added.propagateVisibility(visible_, nullptr);
    touch();
    return added;
}

std::unique_ptr<Element> Element::releaseChild(Element& child) {
    assert(walking_ == 0 && "releaseChild: a walk is going through this element's children");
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
    walk([scene](Element& e) { e.scene_ = scene; });
}

void Element::touch() {
    if (scene_) scene_->touch();
}

void Element::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    touch();
    // Flags first, hooks after: a hook may show or hide again, and must see a settled tree.
    std::vector<Element*> changed;
    propagateVisibility(parent_ ? parent_->visible_ : true, &changed);
    for (Element* e : changed) e->refreshActivity();
}

void Element::propagateVisibility(bool parentVisible, std::vector<Element*>* changed) {
    // A child's visibility follows its parent's, which the walk has just set; where an
    // element's does not change, neither does any below it.
    walk([&](Element& e) {
        bool now = (&e == this ? parentVisible : e.parent_->visible_) && e.shown_;
        if (now == e.visible_) return Visit::SkipChildren;
        e.visible_ = now;
        if (changed) changed->push_back(&e);
        return Visit::Continue;
    });
}

void Element::refreshActivity() {
    if (!scene_ || !scene_->started()) return;
    bool active = visible_ && !destroyed_;
    if (active == active_) return;
    active_ = active;
    for (auto& c : components_) c->setActive(active);
    if (active && kind_ == ElementKind::AudioSource && playWhenEnabled_) play();
}

void Element::destroy() {
    if (destroyed_) return;
    std::vector<Element*> all;
    walk([&](Element& e) {
        e.destroyed_ = true;
        all.push_back(&e);
    });
    if (!scene_) return;
    scene_->forget(*this);
    for (Element* e : all) e->refreshActivity();
}

bool Element::catchesTaps() const {
    return kind_ == ElementKind::Button || kind_ == ElementKind::TextInput ||
           (kind_ == ElementKind::Panel && background_.has_value());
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

void Element::setNotInteractableLook(NotInteractableLook look) {
    if (notInteractableLook_ == look) return;
    notInteractableLook_ = look;
    touch();
}

void Element::hold() {
    if (holds_++ == 0) touch();
}

void Element::letGo() {
    assert(holds_ > 0 && "letGo: the element is not held");
    if (--holds_ == 0) touch();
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
    component->attach(*this);
    components_.push_back(std::move(component));
    return *components_.back();
}

Placement Element::placement() const {
    return (parent_ ? parent_->placement() : Placement{}).child(rect_, scale_);
}

}  // namespace engine
