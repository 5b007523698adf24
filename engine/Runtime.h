#pragma once

// The engine's runtime: one frame's phases (input, per-frame updates, coroutines whose waits are
// over, drawing with damage tracking, end-of-frame waits, a scene load, the stores' commits),
// taps and keys, and the static fields of component classes. Not a loop: a backend's loop runs
// its frames; and not global: each program and each test makes its own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Renderer.h"
#include "engine/Result.h"
#include "engine/SavingNotice.h"
#include "engine/Scene.h"
#include "engine/SettingsStore.h"
#include "platform/Platform.h"

namespace engine {

// Where scene files come from: a folder of NAME.json files.
struct SceneSource {
    std::string folder;
};

// What a tap did.
enum class TapOutcome {
    Nothing,          // fell through to nothing that catches taps
    Handled,          // a button's listeners ran, an input took the focus, or a panel caught it
    NotInteractable,  // caught by a button that is not interactable: nothing happens
    Advert,           // a shown advert caught it
};

struct TapResult {
    TapOutcome outcome = TapOutcome::Nothing;
    Element* target = nullptr;
};

// A tap at the centre of an element: what the hit test found there, and whether that is the
// element itself, one inside it, or the button or panel that holds it.
struct ElementTap {
    TapResult hit;
    bool reaches = false;
};

// Hears what the runtime does, for the script driver's events and the desktop loop.
class RuntimeObserver {
public:
    virtual ~RuntimeObserver() = default;
    virtual void sceneLoaded(const std::string& /*name*/) {}
    virtual void loadFailed(const Error& /*error*/) {}
    virtual void storeFailed(const Error& /*error*/) {}
};

// The engine's loop: one frame is input, per-frame updates in scene order, steps whose
// waits are over, drawing, end-of-frame waits, late updates, a requested scene load and the
// commits of the lasting store and the settings store. Time is virtual, in whole
// microseconds; the backends say how much passes.
//
// Damage tracking: an element that changes in a way that can alter the picture is marked
// (with its subtree when its place, scale or visibility changed); the drawing phase asks the
// renderer what each marked element covers now, and hands it the region made of that and
// of what they covered when last drawn, together with the damage that backends report. A
// frame in which nothing drawn changed draws nothing.
class Runtime {
public:
    // When frames draw. EveryChange: a frame in which something drawn changed draws in its
    // drawing phase. WhenRead, for a backend whose picture nobody looks at but that reads it
    // back now and then (the script driver): such a frame only owes its picture, which is
    // drawn when it is read (readScreen), or just before a change would alter it while it
    // may still be read. Either way every picture read back is the same.
    enum class Drawing { EveryChange, WhenRead };

    Runtime(SettingsStore& store, platform::Platform platform, const ComponentRegistry& registry,
            SceneSource scenes);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* renderer() const { return renderer_; }
    void setDrawing(Drawing drawing) { drawing_ = drawing; }
    // WhenRead: whether anything may read the picture after the current frame ends and before
    // the next one begins (a script's screenshot line). While nothing may, the picture a frame
    // owes is let go at the end of the frame, and changes between frames draw nothing. Until
    // told otherwise, it may.
    void setPictureReadBetweenFrames(bool mayBeRead) { readBetweenFrames_ = mayBeRead; }
    // The last drawn picture, as the renderer reads it back, after drawing a picture that a
    // frame owes. Blank without a renderer.
    RgbImage readScreen();
    void setObserver(RuntimeObserver* observer) { observer_ = observer; }

    // The canvas every element of the layers is laid out on, and every scene loaded from now
    // on: the backends set it by the screen's shape (engine::canvasFor) as it starts, as it
    // turns and as a window is resized. Its layout is the one of its shape; the roots cover it,
    // and the elements follow by their anchors. Elements change their rects in place, nothing
    // is loaded again, and the whole is drawn.
    Layout layout() const { return layoutFor(canvas_); }
    CanvasShape canvas() const { return canvas_; }
    void setCanvas(CanvasShape canvas);
    // The layout's designed shape.
    void setLayout(Layout layout) { setCanvas(canvasShape(layout)); }

    // Loads a scene at once (the first scene, or a test's), replacing the loaded one.
    Status loadScene(const std::string& name);
    // Builds a scene from JSON text at once; `file` names it in errors.
    Status loadSceneFromText(const std::string& name, const std::string& json, const std::string& file);
    // Asks for a load at the end of the current frame, as code does.
    void requestSceneLoad(const std::string& name) { pendingLoad_ = name; }
    // The scene a load has been asked for in this frame; empty when none.
    const std::string& requestedScene() const { return pendingLoad_; }

    // What a service outside the engine takes in at the start of every frame, before the
    // frame's input: an advert SDK's loads that have completed, what a live feed's network did.
    // The composition root adds them before the first frame; they run in the order added,
    // with the frame's time in seconds. A sleeping loop does not wake for them: they are
    // seen in the next frame that runs for another reason, or the idle frame.
    using FrameService = std::function<void(double nowSeconds)>;
    void addFrameService(FrameService service) { frameServices_.push_back(std::move(service)); }

    // A whole frame of dt microseconds.
    void runFrame(std::int64_t dtUs);
    // The same frame in two halves, for a backend that delivers input in between.
    void beginFrame(std::int64_t dtUs);
    void finishFrame();

    std::int64_t nowUs() const { return nowUs_; }
    double now() const { return static_cast<double>(nowUs_) / 1e6; }
    std::int64_t frameCount() const { return frame_; }
    double elapsed() const { return static_cast<double>(dtUs_) / 1e6; }

    // When a waiting step may next resume, for a backend that sleeps between frames: the
    // earliest end of a time wait, now for a step waiting for the end of a frame, and
    // `conditionPollUs` from now for a step waiting on a condition; neverUs when none waits.
    // Each step's wait decides its own time.
    std::int64_t nextStepWakeUs(std::int64_t conditionPollUs) const;

    // What changes in time without a step waiting for it asks for its frame
    // (Component::frameAt: the set clock's and the time-out's next whole second); anything else
    // a per-frame pass notices unasked (the network's reachability, the live scores' link) is
    // seen within idleFrameUs: a sleeping loop runs a frame when none has run for that long.
    static constexpr std::int64_t idleFrameUs = 1'000'000;
    // A step that waits for a condition is asked more often: nothing says when it comes true.
    static constexpr std::int64_t conditionPollUs = 100'000;
    // For a loop that sleeps between frames: how long until the next frame is due, counted
    // from now, the last frame having ended `sinceFrameUs` ago.
    std::int64_t untilNextFrameUs(std::int64_t sinceFrameUs) const;

    // Input.
    TapResult hitTest(Point canvasPoint) const;
    TapResult tap(Point canvasPoint);
    void editText(Element& input, const std::string& text);
    // Null once the input is destroyed, however that came about.
    Element* focusedInput() const {
        return focusedInput_ && !focusedInput_->destroyed() ? focusedInput_ : nullptr;
    }
    // The focused input lets go of the keyboard (Enter on a desktop), as a tap elsewhere does.
    void releaseInputFocus() { setFocusedInput(nullptr); }
    // A tap at the centre of `element`, as a finger would make it there; carried out only when
    // it reaches the element. A hidden element is reached by nothing.
    ElementTap tapCentreOf(Element& element);
    // A button that a tap has pressed is held (Element::held, drawn pressed) until the first
    // of the steps its listeners started runs after its wait, or goes; a tap that starts no
    // step holds nothing.
    std::uint64_t holdForStep() const { return tapHold_; }
    void letGo(std::uint64_t hold);
    void setBackKeyDown(bool down) { backKeyDown_ = down; }
    bool backKeyDown() const { return backKeyDown_; }

    // The keys of a keyboard, a clicker or a gamepad, named as SDL names them ("Left",
    // "PageUp", "Backspace", "Return", "F1"; a gamepad's buttons as "Pad " and SDL's name,
    // "Pad leftshoulder", "Pad b"). While a text input has the keyboard the keys are its own
    // (every press of Backspace erases the last character, Return and Keypad Enter let go of
    // the input) and components hear only the function keys; otherwise every active
    // component hears a key that goes down (Component::onKey), in scene order, once however
    // long it is held. While a shown advert covers the app it hears a key first (the keys
    // that close it), then the text input that has the keyboard, and no component. The back
    // key is apart from these (setBackKeyDown).
    void pressKey(const std::string& name);
    void releaseKey(const std::string& name);
    bool keyDown(const std::string& name) const { return keysDown_.count(name) != 0; }
    // Text typed on a keyboard: into the input that has the keyboard, if any, also under a
    // shown advert; otherwise each character is heard as a key of its own name pressed and
    // let go ("?").
    void typeText(const std::string& text);

    void notifyFocus(bool focused);

    SettingsStore& store() { return store_; }
    platform::Platform& platform() { return platform_; }
    Scene* scene() const { return scene_.get(); }
    const Scene& survivors() const { return *survivors_; }
    // The loaded scene first, then the objects that survive scene loads.
    Element* find(const std::string& nameOrPath) const;

    // The object leaves its scene and outlives every later scene load.
    void keepAcrossLoads(Element& element);
    // The object and its subtree stop being active at once and go at a safe point
    // (Element::destroy).
    void destroy(Element& element);

    // Class-wide fields (a keeper's `instance`) live here, per runtime, so tests share nothing.
    Component*& classField(const std::string& name) { return classFields_[name]; }
    // The same for a class-wide setting (a display choice kept from one scene load to the next).
    std::int64_t& classValue(const std::string& name) { return classValues_[name]; }

    // The line drawn over the scenes while the store's writes do not last, and its words.
    const SavingNotice& savingNotice() const { return savingNotice_; }
    void setSavingNoticeWords(SavingNotice::Words words) { savingNotice_.setWords(std::move(words)); }

    // Damage that only a backend knows of, drawn in the next drawing phase: a canvas rect
    // whose look changed (an overlay's), an element of the layers whose look changed (the
    // pressed look), or the whole screen (the window resized, or drawn in full on purpose).
    void damage(const Rect& canvasRect);
    void redraw(const Element& element);
    void damageWhole();
    // Whether the element is still in one of the layers (a backend's pointer may outlive it).
    bool holds(const Element* element) const;
    // Whether the next drawing phase has something to draw: an element changed, or a backend
    // reported damage (for a backend that runs frames only when there is something to do).
    bool drawingDue() const { return marked_ || !damage_.empty(); }

private:
    friend class Element;

    // Elements call these as they change (Element.cpp). A picture that a frame owes is drawn
    // before any change to what it shows; then the element (or subtree) is marked, or what
    // a subtree drew is damaged as it leaves its parent.
    void beforeChange();
    void changing(Element& element, ChangeReach reach);
    void markSubtree(const Element& subtree);
    void leaving(Element& subtree);

    void swapInScene(std::unique_ptr<Scene> next);
    void collectComponents(std::vector<Component*>& out) const;
    void removeDestroyed();
    void draw();
    // Brings the saving notice in line with the store, and logs when it comes and goes.
    void followStore();
    void drawNow();
    void setFocusedInput(Element* input);
    std::vector<const Scene*> layers() const;
    void keyHeard(const std::string& name);
    void letGoOfGone();

    SettingsStore& store_;
    platform::Platform platform_;
    const ComponentRegistry& registry_;
    SceneSource scenes_;
    Renderer* renderer_ = nullptr;
    RuntimeObserver* observer_ = nullptr;
    std::vector<FrameService> frameServices_;

    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> survivors_;
    std::string pendingLoad_;
    std::vector<Component*> scratch_;
    std::map<std::string, Component*> classFields_;
    std::map<std::string, std::int64_t> classValues_;
    std::set<std::string> keysDown_;
    // Each hold of a button by a tap, by number; the tap being carried out has tapHold_.
    std::map<std::uint64_t, Element*> holds_;
    std::uint64_t nextHold_ = 0;
    std::uint64_t tapHold_ = 0;

    std::int64_t nowUs_ = 0;
    std::int64_t dtUs_ = 0;
    std::int64_t frame_ = 0;
    Element* focusedInput_ = nullptr;
    bool backKeyDown_ = false;

    CanvasShape canvas_;
    Drawing drawing_ = Drawing::EveryChange;
    bool readBetweenFrames_ = true;
    DamageRegion damage_;
    bool marked_ = false;  // some element is marked for the next drawing
    bool owed_ = false;    // the last drawing phase left its picture undrawn
    // Last: its elements reach the drawing state above as they are built.
    SavingNotice savingNotice_;
};

}  // namespace engine
