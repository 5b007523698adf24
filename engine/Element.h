#pragma once

// The scene tree's node: one class for every kind of element (object, panel, label, button,
// image, text input, audio source), its properties, its children and its listeners. An element
// draws nothing itself: it reports each change that alters the picture as damage, and a
// renderer draws it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Component;
class Runtime;
class Scene;

enum class ElementKind { Object, Panel, Label, Button, Image, TextInput, AudioSource };

const char* kindName(ElementKind kind);

enum class Align { Left, Centre, Right };

// How a button is drawn while it is not interactable: faded, as one that cannot be pressed, or
// as the chosen one of a choice (a set count already picked).
enum class NotInteractableLook { Faded, Chosen };

// What a button or text input calls: a component's handler or a built-in show/hide of an element.
struct Listener {
    std::string source;  // the text in the scene file
    std::function<void()> call;
};

// The values of an element's layout properties (see engine::Layout): all of them as they
// stand, or those that differ in the other layout.
struct LayoutValues {
    std::optional<Rect> rect;
    std::optional<float> fontSize;
    std::optional<float> cornerRadius;
    std::optional<float> outlineWidth;
    std::optional<Align> align;
    std::optional<Anchors> anchors;

    bool empty() const { return !rect && !fontSize && !cornerRadius && !outlineWidth && !align && !anchors; }
};

// What a visitor of a tree walk asks for next.
enum class Visit { Continue, SkipChildren, Stop };

// How far a change to an element reaches on the screen: its own look, or its whole subtree
// (its place, scale or visibility, or the fade a button gives its children).
enum class ChangeReach { Self, Subtree };

// A node of the scene tree. One class serves every kind; each property applies to the
// kinds that have it (see the setters' assertions). Every change that can alter what is
// drawn tells the runtime first (Runtime's damage tracking), so that only what changed is
// drawn again.
class Element {
public:
    Element(ElementKind kind, std::string name);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    ElementKind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    // Shown is the element's own flag; visible is shown with every ancestor shown. Showing
    // or hiding settles the flags of the whole subtree first, then activates or deactivates
    // the components whose element changed, in scene order: a hook that shows or hides
    // again sees a settled tree.
    bool shown() const { return shown_; }
    bool visible() const { return visible_; }
    void setShown(bool shown);
    void show() { setShown(true); }
    void hide() { setShown(false); }

    Element* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Element* child(std::size_t index) const;
    const std::vector<std::unique_ptr<Element>>& children() const { return children_; }
    // Neither is allowed while a walk goes through this element's children.
    Element& addChild(std::unique_ptr<Element> child);
    std::unique_ptr<Element> releaseChild(Element& child);

    // Walks this element's subtree depth first in drawing order: each element before its
    // children, children first to last. The visitor (void, or returning Visit) may skip an
    // element's children or stop the walk; the walk returns Visit::Stop when it was stopped.
    template <typename Visitor>
    Visit walk(Visitor&& visit) {
        return walkDown(*this, visit);
    }
    template <typename Visitor>
    Visit walk(Visitor&& visit) const {
        return walkDown(*this, visit);
    }
    // The exact reverse of drawing order, as taps are searched: children last to first, each
    // element after its children. A subtree whose root `enter` refuses is left out whole.
    template <typename Enter, typename Visitor>
    Visit walkReverse(Enter&& enter, Visitor&& visit) {
        return walkUp(*this, enter, visit);
    }
    template <typename Enter, typename Visitor>
    Visit walkReverse(Enter&& enter, Visitor&& visit) const {
        return walkUp(*this, enter, visit);
    }

    // The layout the element's layout properties stand in, and the values they take in the
    // other one (only those that differ; none for most elements). Switching swaps them, as
    // their setters would change them.
    Layout layout() const { return layout_; }
    void setLayout(Layout layout);
    LayoutValues layoutValues() const;
    void setOtherLayoutValues(LayoutValues values);
    // The rect the element has in `layout`, whichever it stands in now.
    Rect rectIn(Layout layout) const {
        return layout == layout_ || !otherLayout_ || !otherLayout_->rect ? rect_ : *otherLayout_->rect;
    }
    // Every layout value the element has in `layout`, whichever it stands in now.
    LayoutValues valuesIn(Layout layout) const;
    // Sets the values given for `layout` alone: through the setters when the element stands in
    // it, kept for the turn otherwise; the other layout keeps what it has.
    void setValuesIn(Layout layout, const LayoutValues& values);

    // Rect in canvas units, relative to the parent's rect as designed; the scale applies about
    // its centre. Where the canvas is larger than its layout's designed shape, the anchors say
    // how the rect follows its parent's growth (placedRect).
    const Rect& rect() const { return rect_; }
    void setRect(Rect rect);
    const Anchors& anchors() const { return anchors_; }
    void setAnchors(Anchors anchors);
    // A root's growth: how much larger than its layout's designed shape the canvas is. A root
    // covers the canvas whatever its anchors say.
    Growth canvasGrowth() const { return canvasGrowth_; }
    void setCanvasGrowth(Growth growth);
    // The rect as its anchors place it in its parent's placed box (a root: on the canvas), and
    // how much larger than its rect that is: what its children's anchors share out.
    Rect placedRect() const { return placedIn(parent_ ? parent_->growth() : canvasGrowth_); }
    Rect placedIn(Growth parentGrowth) const;
    Growth growth() const;
    const Vec3& scale() const { return scale_; }
    void setScale(Vec3 scale);

    // Look shared by panels, buttons and inputs.
    const std::optional<Color>& background() const { return background_; }
    void setBackground(std::optional<Color> colour);
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float radius);

    // Text of labels, buttons (their caption) and text inputs.
    const std::string& text() const { return text_; }
    void setText(std::string text);
    float fontSize() const { return fontSize_; }
    void setFontSize(float size);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color colour);
    Align align() const { return align_; }
    void setAlign(Align align);
    bool bold() const { return bold_; }
    void setBold(bool bold);
    // How far the text may grow with its box: its size is multiplied by as much as the box's
    // anchors make it larger than its rect (along the side it grows, the canvas's long one), up
    // to this factor (1: the text keeps its size).
    float growText() const { return growText_; }
    void setGrowText(float most);
    // The factor the text grows by in a box placed that high.
    float textGrowthIn(const Rect& placed) const;

    // Buttons.
    bool interactable() const { return interactable_; }
    void setInteractable(bool interactable);
    NotInteractableLook notInteractableLook() const { return notInteractableLook_; }
    void setNotInteractableLook(NotInteractableLook look);
    // A tap has pressed it and the step the tap started has not run yet: it is drawn pressed.
    // Counted, since taps come faster than steps; the runtime holds and lets go.
    bool held() const { return holds_ > 0; }
    void hold();
    void letGo();
    const Color& outline() const { return outline_; }
    void setOutline(Color colour);
    float outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(float width);

    // Images (selection marks): the mark is drawn or not (`enabled` in scene files and dumps).
    bool markDrawn() const { return markDrawn_; }
    void setMarkDrawn(bool drawn);
    const std::string& shape() const { return shape_; }
    void setShape(std::string shape);

    // Text inputs.
    int characterLimit() const { return characterLimit_; }
    void setCharacterLimit(int limit);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string text);

    // Audio sources.
    const std::string& clip() const { return clip_; }
    void setClip(std::string clip);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool playWhenEnabled() const { return playWhenEnabled_; }
    void setPlayWhenEnabled(bool play);
    // Plays the clip through the scene's audio, as an audio player's Play() would.
    void play();

    std::vector<Listener>& clickListeners() { return clickListeners_; }
    std::vector<Listener>& editListeners() { return editListeners_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component& addComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* findComponent() const {
        for (auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }

    // Buttons, text inputs and panels with a background catch taps; the rest let them through.
    bool catchesTaps() const;

    // Destroys the element and its subtree: their components stop being active at once, the
    // scene no longer finds them by name, and they leave the tree at the scene's next safe
    // point (Scene::removeDestroyed). They are never active again.
    void destroy();
    bool destroyed() const { return destroyed_; }

    Scene* scene() const { return scene_; }
    void attachTo(Scene* scene);  // this element and its subtree

    // Brings the components' activity in line with the element: active while it is visible
    // and not destroyed, once its scene has started. An audio source that plays when enabled
    // plays as it becomes active.
    void refreshActivity();

    // Where the element's box lands on the canvas, after every ancestor's anchors, offset and
    // scale.
    Placement placement() const;
    Rect worldRect() const { return placement().box(placedRect()); }

    // What the element covered on the screen when it was last drawn, in canvas units: empty
    // when it drew nothing, or has not been drawn since it came into its scene. The runtime
    // keeps it; renderers read it to find what meets a damaged region (Renderer.h).
    const Rect& drawnBounds() const { return drawnBounds_; }

    // Rises with every change that can alter what the element draws (its text, its flags, its
    // look, its place; not a press, which hold() and letGo() count), so that a reader that keeps what it last
    // saw of it can tell by this alone whether to look again. Visibility that follows an ancestor does not
    // count.
    std::uint64_t changes() const { return changes_; }

private:
    friend class Runtime;

    // Called before every change that can alter what is drawn, while the old state stands.
    void changing(ChangeReach reach);
    // The same for what is only drawn otherwise, the element unchanged (a press).
    void redrawing(ChangeReach reach);
    Runtime* runtime() const;
    // Sets `visible` through the subtree below a parent of the given visibility; the elements
    // that changed are added to `changed` when it is given.
    void propagateVisibility(bool parentVisible, std::vector<Element*>* changed);

    // Counts the walks going through this element's children (a guard: the list must not
    // change under them).
    struct ChildrenBusy {
        explicit ChildrenBusy(const Element& e) : element(e) { ++element.walking_; }
        ~ChildrenBusy() { --element.walking_; }
        const Element& element;
    };
    template <typename Node, typename Visitor>
    static Visit visitOne(Node& e, Visitor& visit) {
        if constexpr (std::is_void_v<decltype(visit(e))>) {
            visit(e);
            return Visit::Continue;
        } else {
            return visit(e);
        }
    }
    template <typename Node, typename Visitor>
    static Visit walkDown(Node& e, Visitor& visit) {
        Visit v = visitOne(e, visit);
        if (v != Visit::Continue) return v == Visit::Stop ? Visit::Stop : Visit::Continue;
        ChildrenBusy busy(e);
        for (auto& c : e.children_)
            if (walkDown<Node>(*c, visit) == Visit::Stop) return Visit::Stop;
        return Visit::Continue;
    }
    template <typename Node, typename Enter, typename Visitor>
    static Visit walkUp(Node& e, Enter& enter, Visitor& visit) {
        if (!enter(e)) return Visit::Continue;
        {
            ChildrenBusy busy(e);
            for (auto it = e.children_.rbegin(); it != e.children_.rend(); ++it)
                if (walkUp<Node>(**it, enter, visit) == Visit::Stop) return Visit::Stop;
        }
        return visitOne(e, visit) == Visit::Stop ? Visit::Stop : Visit::Continue;
    }

    ElementKind kind_;
    std::string name_;
    bool shown_ = true;
    bool visible_ = true;
    bool destroyed_ = false;
    bool active_ = false;  // visible and not destroyed, as the hooks last saw it
    mutable int walking_ = 0;
    Element* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Element>> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Rect rect_;
    Anchors anchors_;
    Growth canvasGrowth_;
    Vec3 scale_;
    std::optional<Color> background_;
    float cornerRadius_ = 0;

    std::string text_;
    float fontSize_ = 28;
    Color textColor_{255, 255, 255, 255};
    Align align_ = Align::Centre;
    bool bold_ = false;
    float growText_ = 1;

    bool interactable_ = true;
    NotInteractableLook notInteractableLook_ = NotInteractableLook::Faded;
    int holds_ = 0;
    Color outline_{0, 0, 0, 0};
    float outlineWidth_ = 0;

    bool markDrawn_ = true;
    std::string shape_ = "tick";

    int characterLimit_ = 0;  // 0: no limit
    std::string placeholder_;

    std::string clip_;
    bool loop_ = false;
    bool playWhenEnabled_ = false;

    std::vector<Listener> clickListeners_;
    std::vector<Listener> editListeners_;

    Layout layout_ = Layout::Wide;
    std::unique_ptr<LayoutValues> otherLayout_;

    // The runtime's damage bookkeeping: what was drawn last, and whether that is out of date.
    mutable Rect drawnBounds_;
    mutable bool redrawDue_ = false;
    std::uint64_t changes_ = 0;
};

}  // namespace engine
