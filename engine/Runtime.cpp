#include "engine/Runtime.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Component.h"
#include "engine/SceneLoader.h"

namespace engine {

Runtime::Runtime(SettingsStore& store, platform::Platform platform, const ComponentRegistry& registry,
                 SceneSource scenes)
    : store_(store),
      platform_(platform),
      registry_(registry),
      scenes_(std::move(scenes)),
      survivors_(std::make_unique<Scene>("", this)) {
    survivors_->setStarted(true);
}

Runtime::~Runtime() {
    // Components go before the elements they point into; their steps with them.
    scene_.reset();
    survivors_.reset();
}

Status Runtime::loadScene(const std::string& name) {
    std::string file = scenes_.folder + "/" + name + ".json";
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file + ": cannot be read (scene \"" + name + "\")"};
    std::stringstream text;
    text << in.rdbuf();
    return loadSceneFromText(name, text.str(), file);
}

Status Runtime::loadSceneFromText(const std::string& name, const std::string& json, const std::string& file) {
    auto built = buildScene(name, json, file, registry_, this);
    if (!built) return built.error();
    swapInScene(std::move(built.value()));
    return success();
}

void Runtime::swapInScene(std::unique_ptr<Scene> next) {
    if (scene_) {
        // The old scene's steps go first, then its components and elements.
        for (Component* c : scene_->components()) c->dropSteps();
        if (focusedInput_ && focusedInput_->scene() == scene_.get()) focusedInput_ = nullptr;
        scene_.reset();
    }
    scene_ = std::move(next);
    touch();

    // Awake every component, then enable the visible ones, in scene order. A hook may keep
    // its object across loads or destroy it, which changes the lists: walk a copy.
    std::vector<Component*> order = scene_->components();
    for (Component* c : order)
        if (!c->element().destroyed()) c->awake();
    sweepDestroyed();
    scene_->setStarted(true);
    std::vector<Element*> visible;
    struct Walk {
        static void run(Element& e, std::vector<Element*>& out) {
            if (!e.visible()) return;
            out.push_back(&e);
            for (auto& c : e.children()) run(*c, out);
        }
    };
    Walk::run(scene_->root(), visible);
    scene_->visibilityChanged(visible);
    // An object that this scene's hooks kept across loads is enabled here too.
    visible.clear();
    Walk::run(survivors_->root(), visible);
    survivors_->visibilityChanged(visible);
    if (observer_) observer_->sceneLoaded(scene_->name());
}

void Runtime::collectComponents(std::vector<Component*>& out) const {
    out.clear();
    if (scene_) out.insert(out.end(), scene_->components().begin(), scene_->components().end());
    out.insert(out.end(), survivors_->components().begin(), survivors_->components().end());
}

std::int64_t Runtime::nextStepWakeUs(std::int64_t conditionPollUs) const {
    std::int64_t wake = std::numeric_limits<std::int64_t>::max();
    auto consider = [&](const Scene& scene) {
        for (const Component* c : scene.components()) {
            if (!c->enabled_) continue;
            for (const Step& step : c->steps_) {
                if (step.done() || step.cancelled()) continue;
                const Step::promise_type& promise = step.handle().promise();
                switch (promise.wait) {
                case Step::Wait::Time: wake = std::min(wake, promise.deadlineUs); break;
                case Step::Wait::EndOfFrame: wake = std::min(wake, nowUs_); break;
                case Step::Wait::Until: wake = std::min(wake, nowUs_ + conditionPollUs); break;
                case Step::Wait::None: break;
                }
            }
        }
    };
    if (scene_) consider(*scene_);
    consider(*survivors_);
    return wake;
}

void Runtime::runFrame(std::int64_t dtUs) {
    beginFrame(dtUs);
    finishFrame();
}

void Runtime::beginFrame(std::int64_t dtUs) {
    dtUs_ = dtUs;
    nowUs_ += dtUs;
    ++frame_;
    platform_.ads.poll(now());
}

void Runtime::finishFrame() {
    collectComponents(scratch_);
    double dt = elapsed();
    for (Component* c : scratch_)
        if (c->enabled_) c->update(dt);
    for (Component* c : scratch_) c->resumeDue(nowUs_, Step::Wait::Time);
    draw();
    for (Component* c : scratch_) c->resumeDue(nowUs_, Step::Wait::EndOfFrame);
    sweepDestroyed();

    if (!pendingLoad_.empty()) {
        std::string name = std::exchange(pendingLoad_, std::string());
        Status loaded = loadScene(name);
        if (!loaded.ok()) {
            platform_.device.log(loaded.error().message);
            if (observer_) observer_->loadFailed(loaded.error());
        }
    }
    Status committed = store_.commit(frame_);
    if (!committed.ok()) {
        platform_.device.log(committed.error().message);
        if (observer_) observer_->storeFailed(committed.error());
    }
}

void Runtime::draw() {
    if (!renderer_ || revision_ == drawnRevision_) return;
    drawnRevision_ = revision_;
    std::vector<const Scene*> layers;
    if (scene_) layers.push_back(scene_.get());
    layers.push_back(survivors_.get());
    renderer_->draw(layers);
}

TapResult Runtime::hitTest(Point p) const {
    if (platform_.ads.covering()) return {TapOutcome::Advert, nullptr};
    struct Walk {
        // Children are drawn over their parent and later siblings over earlier ones, so
        // the search goes from the last child down.
        static Element* run(Element& e, Point p) {
            if (!e.visible() || e.destroyed()) return nullptr;
            for (auto it = e.children().rbegin(); it != e.children().rend(); ++it)
                if (Element* hit = run(**it, p)) return hit;
            bool catches = e.kind() == ElementKind::Button || e.kind() == ElementKind::TextInput ||
                           (e.kind() == ElementKind::Panel && e.background().has_value());
            return catches && e.worldRect().contains(p) ? &e : nullptr;
        }
    };
    Element* hit = Walk::run(survivors_->root(), p);
    if (!hit && scene_) hit = Walk::run(scene_->root(), p);
    if (!hit) return {TapOutcome::Nothing, nullptr};
    if (hit->kind() == ElementKind::Button && !hit->interactable()) return {TapOutcome::NotInteractable, hit};
    return {TapOutcome::Handled, hit};
}

TapResult Runtime::tap(Point p) {
    if (platform_.ads.covering()) {
        platform_.ads.tap(p);
        return {TapOutcome::Advert, nullptr};
    }
    TapResult result = hitTest(p);
    if (result.outcome != TapOutcome::Handled) return result;
    Element& target = *result.target;
    if (target.kind() == ElementKind::TextInput) {
        focusedInput_ = &target;
    } else {
        focusedInput_ = nullptr;
        if (target.kind() == ElementKind::Button) {
            // A listener may change the list (a scene is never rebuilt here), so copy it.
            std::vector<Listener> listeners = target.clickListeners();
            for (auto& l : listeners)
                if (l.call) l.call();
        }
    }
    return result;
}

namespace {

// Cuts a UTF-8 text after `limit` characters.
std::string limitCharacters(const std::string& text, int limit) {
    if (limit <= 0) return text;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == limit) return text.substr(0, i);
    }
    return text;
}

}  // namespace

void Runtime::editText(Element& input, const std::string& text) {
    input.setText(limitCharacters(text, input.characterLimit()));
    std::vector<Listener> listeners = input.editListeners();
    for (auto& l : listeners)
        if (l.call) l.call();
}

void Runtime::notifyFocus(bool focused) {
    // Its own list: a focus hook may run between frames while the frame's list is in use.
    std::vector<Component*> order;
    collectComponents(order);
    for (Component* c : order)
        if (c->enabled_) c->onFocus(focused);
}

Element* Runtime::find(const std::string& nameOrPath) const {
    if (scene_)
        if (Element* e = scene_->find(nameOrPath)) return e;
    return survivors_->find(nameOrPath);
}

void Runtime::keepAcrossLoads(Element& element) {
    Scene* from = element.scene();
    if (from == survivors_.get()) return;
    if (!from || !element.parent()) return;
    from->unindex(element);
    std::unique_ptr<Element> moved = element.parent()->releaseChild(element);
    from->rebuildComponentList();
    Element& kept = survivors_->root().addChild(std::move(moved));
    kept.attachTo(survivors_.get());
    struct Walk {
        static void run(Scene& s, Element& e) {
            s.index(e);
            for (auto& c : e.children()) run(s, *c);
        }
    };
    Walk::run(*survivors_, kept);
    survivors_->rebuildComponentList();
}

void Runtime::destroy(Element& element) {
    if (element.destroyed_) return;
    struct Walk {
        static void run(Element& e, std::vector<Element*>& out) {
            e.destroyed_ = true;
            out.push_back(&e);
            for (auto& c : e.children()) run(*c, out);
        }
    };
    std::vector<Element*> all;
    Walk::run(element, all);
    if (element.scene()) {
        element.scene()->unindex(element);
        element.scene()->visibilityChanged(all);
    }
    if (focusedInput_ && focusedInput_->destroyed()) focusedInput_ = nullptr;
    pendingDestroy_.push_back(&element);
}

void Runtime::sweepDestroyed() {
    std::vector<Element*> pending = std::exchange(pendingDestroy_, {});
    // An element inside another destroyed one goes with its ancestor.
    std::vector<Element*> roots;
    for (Element* e : pending)
        if (!e->parent() || !e->parent()->destroyed_) roots.push_back(e);
    for (Element* e : roots) {
        Scene* scene = e->scene();
        if (e->parent()) e->parent()->releaseChild(*e).reset();
        if (scene) scene->rebuildComponentList();
    }
}

}  // namespace engine
