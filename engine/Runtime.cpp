#include "engine/Runtime.h"

#include <algorithm>
#include <cstdio>

#include "engine/Component.h"
#include "engine/ElementBuilders.h"
#include "engine/HitTest.h"
#include "engine/KeyNames.h"
#include "engine/SceneLoader.h"
#include "engine/Utf8.h"

namespace engine {

namespace {

// Damage over more than this share of the canvas is drawn whole: one pass over the scene
// costs less than several clipped ones.
constexpr float wholeShare = 0.5f;

}  // namespace

Runtime::Runtime(SettingsStore& store, platform::Platform platform, const ComponentRegistry& registry,
                 SceneSource scenes)
    : store_(store),
      platform_(platform),
      registry_(registry),
      scenes_(std::move(scenes)),
      survivors_(std::make_unique<Scene>("", this)),
      savingNotice_(this) {
    survivors_->start();
}

Runtime::~Runtime() {
    // Components go before the elements they point into; their steps with them.
    scene_.reset();
    survivors_.reset();
}

Status Runtime::loadScene(const std::string& name) {
    std::string file = scenes_.folder + "/" + name + ".json";
    // C's stdio rather than a file stream: the browser's build then carries no stream library.
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return Error{file + ": cannot be read (scene \"" + name + "\")"};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return Error{file + ": cannot be read (scene \"" + name + "\")"};
    return loadSceneFromText(name, text, file);
}

Status Runtime::loadSceneFromText(const std::string& name, const std::string& json, const std::string& file) {
    auto built = buildScene(name, json, file, registry_, this);
    if (!built) return built.error();
    swapInScene(std::move(built.value()));
    return success();
}

void Runtime::swapInScene(std::unique_ptr<Scene> next) {
    // The picture a frame owes shows the old scene: drawn now, or never.
    beforeChange();
    if (scene_) {
        // The old scene's steps go first, then its components and elements.
        for (Component* c : scene_->components()) c->dropSteps();
        if (focusedInput_ && focusedInput_->scene() == scene_.get()) focusedInput_ = nullptr;
        for (auto it = holds_.begin(); it != holds_.end();)
            it = it->second->scene() == scene_.get() ? holds_.erase(it) : std::next(it);
        scene_.reset();
    }
    scene_ = std::move(next);
    // Built in the wide layout on its designed shape: laid out on the canvas before anything
    // of it wakes.
    build::setCanvas(scene_->root(), canvas_);
    damageWhole();

    // Awake every component, then activate those of visible elements, in scene order. A hook
    // may keep its object across loads or destroy it, which changes the lists: walk a copy.
    std::vector<Component*> order = scene_->components();
    for (Component* c : order)
        if (!c->element().destroyed()) c->awake();
    removeDestroyed();
    scene_->start();
    // An object that this scene's hooks kept across loads is activated here too.
    survivors_->refreshActivity();
    if (observer_) observer_->sceneLoaded(scene_->name());
}

void Runtime::setCanvas(CanvasShape canvas) {
    if (canvas == canvas_) return;
    canvas_ = canvas;
    for (Scene* layer : {scene_.get(), survivors_.get()})
        if (layer) build::setCanvas(layer->root(), canvas);
    savingNotice_.setCanvas(canvas);
    damageWhole();
}

void Runtime::collectComponents(std::vector<Component*>& out) const {
    out.clear();
    if (scene_) out.insert(out.end(), scene_->components().begin(), scene_->components().end());
    out.insert(out.end(), survivors_->components().begin(), survivors_->components().end());
}

std::int64_t Runtime::nextStepWakeUs(std::int64_t conditionPollUs) const {
    std::int64_t wake = neverUs;
    auto consider = [&](const Scene& scene) {
        for (const Component* c : scene.components())
            wake = std::min(wake, c->nextWakeUs(nowUs_, conditionPollUs));
    };
    if (scene_) consider(*scene_);
    consider(*survivors_);
    return wake;
}

std::int64_t Runtime::untilNextFrameUs(std::int64_t sinceFrameUs) const {
    const std::int64_t untilIdleFrame = idleFrameUs - sinceFrameUs;
    const std::int64_t wake = nextStepWakeUs(conditionPollUs);
    if (wake == neverUs) return untilIdleFrame;
    return std::min(untilIdleFrame, wake - (nowUs_ + sinceFrameUs));
}

void Runtime::runFrame(std::int64_t dtUs) {
    beginFrame(dtUs);
    finishFrame();
}

void Runtime::beginFrame(std::int64_t dtUs) {
    // Nothing reads the last frame's picture once this one has begun.
    owed_ = false;
    dtUs_ = dtUs;
    nowUs_ += dtUs;
    ++frame_;
    for (const FrameService& service : frameServices_) service(now());
}

void Runtime::finishFrame() {
    collectComponents(scratch_);
    double dt = elapsed();
    for (Component* c : scratch_)
        if (c->active_) c->update(dt);
    for (Component* c : scratch_) c->resumeDue(StepPhase::AfterUpdates, nowUs_);
    // A store that could not be used at all says so from the first frame on.
    followStore();
    draw();
    for (Component* c : scratch_) c->resumeDue(StepPhase::EndOfFrame, nowUs_);
    for (Component* c : scratch_)
        if (c->active_) c->lateUpdate();
    removeDestroyed();
    // The frame's own read-backs are over: a picture that nothing else may read is let go.
    if (!readBetweenFrames_) owed_ = false;

    if (!pendingLoad_.empty()) {
        std::string name = std::exchange(pendingLoad_, std::string());
        Status loaded = loadScene(name);
        if (!loaded.ok()) {
            platform_.device.log(loaded.error().message);
            if (observer_) observer_->loadFailed(loaded.error());
        }
    }
    auto report = [this](const Status& committed) {
        if (!committed.ok() && observer_) observer_->storeFailed(committed.error());
    };
    // The lasting store commits first: a kill between the two commits leaves the match to
    // resume at this frame, and only the settings, which every start resets, a frame behind.
    report(platform_.lasting.commit(frame_));
    report(store_.commit(frame_));
    // A full disk fails every frame's commit; the log hears of it when it starts and ends.
    followStore();
}

void Runtime::followStore() {
    // Both stores keep the match, and each says why its writes do not last (its file could
    // not be used, or its last commit failed): the settings store's reason first.
    std::string reason = store_.notSavingReason();
    if (reason.empty()) reason = platform_.lasting.notSavingReason();
    switch (savingNotice_.follow(reason)) {
        case SavingNotice::Change::None: break;
        case SavingNotice::Change::Shown:
        case SavingNotice::Change::Reworded: platform_.device.log(savingNotice_.text()); break;
        case SavingNotice::Change::Gone: platform_.device.log(savingNotice_.words().savingAgain); break;
    }
}

std::vector<const Scene*> Runtime::layers() const {
    std::vector<const Scene*> out;
    if (scene_) out.push_back(scene_.get());
    out.push_back(survivors_.get());
    out.push_back(&savingNotice_.layer());
    return out;
}

void Runtime::draw() {
    if (!renderer_ || (!marked_ && damage_.empty())) return;
    if (drawing_ == Drawing::WhenRead) {
        owed_ = true;
        return;
    }
    drawNow();
}

void Runtime::drawNow() {
    owed_ = false;
    if (!renderer_) return;
    const bool whole = damage_.whole();
    std::vector<const Scene*> drawn = layers();
    // Each marked element damages what it covered and what it covers now. A whole drawing
    // measures every element afresh (a new scene, or a new size of the screen).
    if (whole || marked_) {
        for (const Scene* layer : drawn)
            layer->root().walk([&](const Element& e) {
                if (!whole && !e.redrawDue_) return;
                e.redrawDue_ = false;
                if (!whole) damage_.add(e.drawnBounds_);
                e.drawnBounds_ = e.visible() && !e.destroyed() ? renderer_->coverage(e) : Rect{};
                if (!whole) damage_.add(e.drawnBounds_);
            });
        marked_ = false;
    }
    if (damage_.empty()) return;
    if (damage_.area() > wholeShare * canvas_.width * canvas_.height) damage_.addWhole();
    renderer_->draw(drawn, damage_);
    damage_.clear();
}

RgbImage Runtime::readScreen() {
    if (!renderer_) return {};
    if (owed_) drawNow();
    return renderer_->readScreen();
}

void Runtime::beforeChange() {
    if (owed_) drawNow();
}

void Runtime::changing(Element& element, ChangeReach reach) {
    beforeChange();
    if (reach == ChangeReach::Subtree) {
        markSubtree(element);
    } else {
        element.redrawDue_ = true;
        marked_ = true;
    }
}

void Runtime::markSubtree(const Element& subtree) {
    subtree.walk([](const Element& e) { e.redrawDue_ = true; });
    marked_ = true;
}

void Runtime::leaving(Element& subtree) {
    // A destroyed subtree is already gone from the picture of every later drawing phase.
    if (!subtree.destroyed()) beforeChange();
    subtree.walk([this](const Element& e) {
        damage_.add(e.drawnBounds_);
        e.drawnBounds_ = {};
        e.redrawDue_ = false;
    });
}

void Runtime::damage(const Rect& canvasRect) { damage_.add(canvasRect); }

void Runtime::redraw(const Element& element) {
    element.redrawDue_ = true;
    marked_ = true;
}

void Runtime::damageWhole() { damage_.addWhole(); }

bool Runtime::holds(const Element* element) const {
    if (!element) return false;
    bool found = false;
    for (const Scene* layer : layers())
        if (!found)
            layer->root().walk([&](const Element& e) {
                found = &e == element;
                return found ? Visit::Stop : Visit::Continue;
            });
    return found;
}

void Runtime::setFocusedInput(Element* input) {
    if (input == focusedInput_) return;
    beforeChange();
    // The caret moves: both inputs are drawn again (the old one is still in its tree, even
    // when destroyed, until removeDestroyed lets go of it).
    if (focusedInput_) redraw(*focusedInput_);
    focusedInput_ = input;
    if (input) redraw(*input);
}

TapResult Runtime::hitTest(Point p) const {
    // The one place that decides what a tap reaches: a shown advert takes every tap.
    if (platform_.ads.covering()) return {TapOutcome::Advert, nullptr};
    auto catches = [](const Element& e) { return e.catchesTaps(); };
    Element* hit = topmostAt(survivors_->root(), p, catches);
    if (!hit && scene_) hit = topmostAt(scene_->root(), p, catches);
    if (!hit) return {TapOutcome::Nothing, nullptr};
    if (hit->kind() == ElementKind::Button && !hit->interactable()) return {TapOutcome::NotInteractable, hit};
    return {TapOutcome::Handled, hit};
}

TapResult Runtime::tap(Point p) {
    TapResult result = hitTest(p);
    if (result.outcome == TapOutcome::Advert) platform_.ads.tap(p);
    if (result.outcome != TapOutcome::Handled) return result;
    Element& target = *result.target;
    if (target.kind() == ElementKind::TextInput) {
        setFocusedInput(&target);
    } else {
        setFocusedInput(nullptr);
        if (target.kind() == ElementKind::Button) {
            // The steps the listeners start hold the button pressed until the first of them runs.
            const std::uint64_t outer = std::exchange(tapHold_, ++nextHold_);
            holds_[tapHold_] = &target;
            target.hold();
            // A listener may change the list (a scene is never rebuilt here), so copy it.
            std::vector<Listener> listeners = target.clickListeners();
            for (auto& l : listeners)
                if (l.call) l.call();
            bool taken = false;
            auto took = [&](const Scene& scene) {
                for (const Component* c : scene.components())
                    for (const Step& s : c->steps_)
                        if (s.hold() == tapHold_) taken = true;
            };
            if (scene_) took(*scene_);
            took(*survivors_);
            std::uint64_t hold = std::exchange(tapHold_, outer);
            if (!taken) letGo(hold);
        }
    }
    return result;
}

ElementTap Runtime::tapCentreOf(Element& element) {
    if (!element.visible() || element.destroyed()) return {};
    Point centre = element.worldRect().centre();
    ElementTap out{hitTest(centre), false};
    // A label or an image lets the tap through to the button under it, and a tap on an
    // element inside a button or panel reaches that button or panel.
    auto holds = [](const Element* outer, const Element* inner) {
        for (const Element* up = inner; up; up = up->parent())
            if (up == outer) return true;
        return false;
    };
    const Element* target = out.hit.target;
    out.reaches = target && (holds(&element, target) || holds(target, &element));
    if (out.reaches && out.hit.outcome == TapOutcome::Handled) tap(centre);
    return out;
}

void Runtime::pressKey(const std::string& name) {
    if (name.empty()) return;
    const bool wentDown = keysDown_.insert(name).second;
    // A shown advert takes the keys that close it; the text input that has the keyboard keeps
    // the others, so that typing goes on under it; nothing else hears a key.
    const bool covered = platform_.ads.covering();
    if (covered && wentDown && platform_.ads.key(name)) return;
    // Text editing takes every press, a key held and repeated too.
    if (Element* input = focusedInput(); input && input->visible()) {
        if (name == "Backspace") {
            if (!input->text().empty())
                editText(*input, std::string(utf8::withoutLastCharacter(input->text())));
            return;
        }
        if (name == "Return" || name == "Keypad Enter") {
            releaseInputFocus();
            return;
        }
        if (!isFunctionKey(name)) return;
    }
    if (wentDown && !covered) keyHeard(name);
}

void Runtime::releaseKey(const std::string& name) { keysDown_.erase(name); }

void Runtime::typeText(const std::string& text) {
    if (text.empty()) return;
    if (Element* input = focusedInput(); input && input->visible()) {
        editText(*input, input->text() + text);
        return;
    }
    if (platform_.ads.covering()) return;
    for (std::string_view rest = text; !rest.empty();) {
        std::string_view character = utf8::firstCharacters(rest, 1);
        rest.remove_prefix(character.size());
        std::string key(character);
        pressKey(key);
        releaseKey(key);
    }
}

void Runtime::letGo(std::uint64_t hold) {
    auto it = holds_.find(hold);
    if (it == holds_.end()) return;
    Element* button = it->second;
    holds_.erase(it);
    button->letGo();
}

void Runtime::letGoOfGone() {
    // A destroyed button is let go before it is freed.
    for (auto it = holds_.begin(); it != holds_.end();) {
        if (it->second->destroyed()) {
            it->second->letGo();
            it = holds_.erase(it);
        } else {
            ++it;
        }
    }
}

void Runtime::keyHeard(const std::string& name) {
    // Its own list: a key arrives between the frame's phases, and a hook may change who listens.
    std::vector<Component*> order;
    collectComponents(order);
    for (Component* c : order)
        if (c->active_) c->onKey(name);
}

void Runtime::editText(Element& input, const std::string& text) {
    int limit = input.characterLimit();
    input.setText(limit > 0 ? std::string(utf8::firstCharacters(text, static_cast<std::size_t>(limit)))
                            : text);
    std::vector<Listener> listeners = input.editListeners();
    for (auto& l : listeners)
        if (l.call) l.call();
}

void Runtime::notifyFocus(bool focused) {
    // Its own list: a focus hook may run between frames while the frame's list is in use.
    std::vector<Component*> order;
    collectComponents(order);
    for (Component* c : order)
        if (c->active_) c->onFocus(focused);
}

Element* Runtime::find(const std::string& nameOrPath) const {
    if (scene_)
        if (Element* e = scene_->find(nameOrPath)) return e;
    return survivors_->find(nameOrPath);
}

void Runtime::keepAcrossLoads(Element& element) {
    Scene* from = element.scene();
    if (from == survivors_.get() || !from || !element.parent() || element.destroyed()) return;
    survivors_->adopt(from->release(element));
}

void Runtime::destroy(Element& element) { element.destroy(); }

void Runtime::removeDestroyed() {
    if (focusedInput_ && focusedInput_->destroyed()) focusedInput_ = nullptr;
    letGoOfGone();
    if (scene_) scene_->removeDestroyed();
    survivors_->removeDestroyed();
}

}  // namespace engine
