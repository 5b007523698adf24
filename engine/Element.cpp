#include "engine/Element.h"

#include <algorithm>

#include "engine/Check.h"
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
    KESTRELMARK_CHECK(child && !child->parent_, "addChild: the child already has a parent");
    KESTRELMARK_CHECK(walking_ == 0, "addChild: a walk is going through this element's children");
    Runtime* runtime = this->runtime();
    if (runtime) runtime->beforeChange();
    child->parent_ = this;
    Element& added = *child;
    children_.push_back(std::move(child));
    added.propagateVisibility(visible_, nullptr);
    if (runtime) runtime->markSubtree(added);
    return added;
}

std::unique_ptr<Element> Element::releaseChild(Element& child) {
    KESTRELMARK_CHECK(walking_ == 0, "releaseChild: a walk is going through this element's children");
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&child](const std::unique_ptr<Element>& c) { return c.get() == &child; });
    KESTRELMARK_CHECK(it != children_.end(), "releaseChild: not a child of this element");
    // What the subtree drew is damaged while it still stands in the tree.
    if (Runtime* runtime = this->runtime()) runtime->leaving(child);
    std::unique_ptr<Element> released = std::move(*it);
    children_.erase(it);
    released->parent_ = nullptr;
    return released;
}

void Element::attachTo(Scene* scene) {
    walk([scene](Element& e) { e.scene_ = scene; });
}

Runtime* Element::runtime() const { return scene_ ? scene_->runtime() : nullptr; }

void Element::changing(ChangeReach reach) {
    ++changes_;
    redrawing(reach);
}

void Element::redrawing(ChangeReach reach) {
    if (Runtime* runtime = this->runtime()) runtime->changing(*this, reach);
}

void Element::setShown(bool shown) {
    if (shown_ == shown) return;
    changing(ChangeReach::Subtree);
    shown_ = shown;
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
    changing(ChangeReach::Subtree);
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

LayoutValues Element::layoutValues() const {
    return {rect_, fontSize_, cornerRadius_, outlineWidth_, align_, anchors_};
}

namespace {

// Each value `over` has, in place of the one `under` has.
LayoutValues overlaid(LayoutValues under, const LayoutValues& over) {
    auto take = [](auto& to, const auto& from) {
        if (from) to = from;
    };
    take(under.rect, over.rect);
    take(under.fontSize, over.fontSize);
    take(under.cornerRadius, over.cornerRadius);
    take(under.outlineWidth, over.outlineWidth);
    take(under.align, over.align);
    take(under.anchors, over.anchors);
    return under;
}

}  // namespace

LayoutValues Element::valuesIn(Layout layout) const {
    LayoutValues now = layoutValues();
    return layout == layout_ || !otherLayout_ ? now : overlaid(now, *otherLayout_);
}

void Element::setValuesIn(Layout layout, const LayoutValues& values) {
    LayoutValues other = otherLayout_ ? *otherLayout_ : LayoutValues{};
    if (layout != layout_) {
        setOtherLayoutValues(overlaid(other, values));
        return;
    }
    // A value the other layout shares with this one stays there as it is.
    LayoutValues now = layoutValues();
    auto keep = [](auto& waiting, const auto& given, const auto& current) {
        if (given && !waiting) waiting = current;
    };
    keep(other.rect, values.rect, now.rect);
    keep(other.fontSize, values.fontSize, now.fontSize);
    keep(other.cornerRadius, values.cornerRadius, now.cornerRadius);
    keep(other.outlineWidth, values.outlineWidth, now.outlineWidth);
    keep(other.align, values.align, now.align);
    keep(other.anchors, values.anchors, now.anchors);
    setOtherLayoutValues(other);
    if (values.rect) setRect(*values.rect);
    if (values.fontSize) setFontSize(*values.fontSize);
    if (values.cornerRadius) setCornerRadius(*values.cornerRadius);
    if (values.outlineWidth) setOutlineWidth(*values.outlineWidth);
    if (values.align) setAlign(*values.align);
    if (values.anchors) setAnchors(*values.anchors);
}

void Element::setOtherLayoutValues(LayoutValues values) {
    if (values.empty())
        otherLayout_.reset();
    else
        otherLayout_ = std::make_unique<LayoutValues>(values);
}

void Element::setLayout(Layout layout) {
    if (layout == layout_) return;
    layout_ = layout;
    if (!otherLayout_) return;
    // Each value that differs goes in through its setter (so the change is drawn), and the one
    // it replaces waits for the way back.
    LayoutValues& other = *otherLayout_;
    auto swapIn = [](auto& waiting, auto current, auto set) {
        if (!waiting) return;
        auto next = *waiting;
        waiting = current;
        set(next);
    };
    swapIn(other.rect, rect_, [this](Rect v) { setRect(v); });
    swapIn(other.fontSize, fontSize_, [this](float v) { setFontSize(v); });
    swapIn(other.cornerRadius, cornerRadius_, [this](float v) { setCornerRadius(v); });
    swapIn(other.outlineWidth, outlineWidth_, [this](float v) { setOutlineWidth(v); });
    swapIn(other.align, align_, [this](Align v) { setAlign(v); });
    swapIn(other.anchors, anchors_, [this](Anchors v) { setAnchors(v); });
}

void Element::setRect(Rect rect) {
    if (rect_ == rect) return;
    changing(ChangeReach::Subtree);
    rect_ = rect;
}

void Element::setAnchors(Anchors anchors) {
    if (anchors_ == anchors) return;
    changing(ChangeReach::Subtree);
    anchors_ = anchors;
}

void Element::setCanvasGrowth(Growth growth) {
    if (canvasGrowth_ == growth) return;
    changing(ChangeReach::Subtree);
    canvasGrowth_ = growth;
}

Rect Element::placedIn(Growth parentGrowth) const {
    return anchored(rect_, parent_ ? anchors_ : fillAnchors, parentGrowth);
}

Growth Element::growth() const {
    Rect placed = placedRect();
    return {placed.w - rect_.w, placed.h - rect_.h};
}

void Element::setScale(Vec3 scale) {
    if (scale_ == scale) return;
    changing(ChangeReach::Subtree);
    scale_ = scale;
}

void Element::setBackground(std::optional<Color> colour) {
    if (background_ == colour) return;
    changing(ChangeReach::Self);
    background_ = colour;
}

void Element::setCornerRadius(float radius) {
    if (cornerRadius_ == radius) return;
    changing(ChangeReach::Self);
    cornerRadius_ = radius;
}

void Element::setText(std::string text) {
    if (text_ == text) return;
    changing(ChangeReach::Self);
    text_ = std::move(text);
}

void Element::setFontSize(float size) {
    if (fontSize_ == size) return;
    changing(ChangeReach::Self);
    fontSize_ = size;
}

void Element::setTextColor(Color colour) {
    if (textColor_ == colour) return;
    changing(ChangeReach::Self);
    textColor_ = colour;
}

void Element::setAlign(Align align) {
    if (align_ == align) return;
    changing(ChangeReach::Self);
    align_ = align;
}

void Element::setBold(bool bold) {
    if (bold_ == bold) return;
    changing(ChangeReach::Self);
    bold_ = bold;
}

void Element::setGrowText(float most) {
    if (growText_ == most) return;
    changing(ChangeReach::Self);
    growText_ = most;
}

float Element::textGrowthIn(const Rect& placed) const {
    if (growText_ <= 1) return 1;
    float grown = std::max(rect_.w > 0 ? placed.w / rect_.w : 1, rect_.h > 0 ? placed.h / rect_.h : 1);
    return std::clamp(grown, 1.0f, growText_);
}

void Element::setNotInteractableLook(NotInteractableLook look) {
    if (notInteractableLook_ == look) return;
    changing(ChangeReach::Subtree);
    notInteractableLook_ = look;
}

void Element::hold() {
    // A press changes how the element is drawn, not the element.
    if (holds_ == 0) redrawing(ChangeReach::Self);
    ++holds_;
}

void Element::letGo() {
    KESTRELMARK_CHECK(holds_ > 0, "letGo: the element is not held");
    if (holds_ == 1) redrawing(ChangeReach::Self);
    --holds_;
}

void Element::setInteractable(bool interactable) {
    if (interactable_ == interactable) return;
    changing(ChangeReach::Subtree);
    interactable_ = interactable;
}

void Element::setOutline(Color colour) {
    if (outline_ == colour) return;
    changing(ChangeReach::Self);
    outline_ = colour;
}

void Element::setOutlineWidth(float width) {
    if (outlineWidth_ == width) return;
    changing(ChangeReach::Self);
    outlineWidth_ = width;
}

void Element::setMarkDrawn(bool drawn) {
    if (markDrawn_ == drawn) return;
    changing(ChangeReach::Self);
    markDrawn_ = drawn;
}

void Element::setShape(std::string shape) {
    if (shape_ == shape) return;
    changing(ChangeReach::Self);
    shape_ = std::move(shape);
}

void Element::setCharacterLimit(int limit) { characterLimit_ = limit; }

void Element::setPlaceholder(std::string text) {
    if (placeholder_ == text) return;
    changing(ChangeReach::Self);
    placeholder_ = std::move(text);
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
    return (parent_ ? parent_->placement() : Placement{}).child(placedRect(), scale_);
}

}  // namespace engine
