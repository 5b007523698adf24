#include "engine/Component.h"

#include <algorithm>

#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace engine {

Component::~Component() = default;

void Component::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        onEnable();
    } else {
        dropSteps();
        onDisable();
    }
}

void Component::start(Step step) {
    if (!active_ || !step.valid()) return;
    step.setOwner(this);
    step.setHold(runtime_ ? runtime_->holdForStep() : 0);
    steps_.push_back(std::move(step));
    resume(steps_.back());
}

void Component::endHold(Step& step) {
    if (std::uint64_t hold = step.hold()) {
        step.setHold(0);
        runtime_->letGo(hold);
    }
}

std::size_t Component::stepCount() const {
    return static_cast<std::size_t>(
        std::count_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.live(); }));
}

void Component::resume(Step& step) {
    ++resuming_;
    step.resume();
    --resuming_;
    sweep();
}

void Component::resumeDue(StepPhase phase, std::int64_t nowUs) {
    if (!active_ || steps_.empty()) return;
    // Steps started while this pass runs wait for a later frame.
    ++resuming_;
    bool resumed = false;
    std::size_t count = steps_.size();
    for (std::size_t i = 0; i < count && active_; ++i)
        if (steps_[i].due(phase, nowUs)) {
            endHold(steps_[i]);
            steps_[i].resume();
            resumed = true;
        }
    --resuming_;
    sweep();
    // The per-frame passes have run: what the step changed for them (a time-out begun, a
    // button to show) they see in the next frame, which then comes at once.
    if (resumed && runtime_) frameAt(nowUs + 1);
}

std::int64_t Component::nextWakeUs(std::int64_t nowUs, std::int64_t conditionPollUs) const {
    std::int64_t wake = neverUs;
    if (!active_) return wake;
    for (const Step& step : steps_) wake = std::min(wake, step.wakeUs(nowUs, conditionPollUs));
    // A due time that the clock has reached had its frame.
    if (frameDueUs_ > nowUs) wake = std::min(wake, frameDueUs_);
    return wake;
}

void Component::frameAt(std::int64_t appTimeUs) {
    const std::int64_t now = runtime().nowUs();
    if (appTimeUs <= now) return;
    if (frameDueUs_ <= now || appTimeUs < frameDueUs_) frameDueUs_ = appTimeUs;
}

void Component::dropSteps() {
    for (auto& s : steps_) s.cancel();
    sweep();
}

void Component::sweep() {
    // A step that is running is dropped when it next waits, never while it runs: frames
    // are destroyed only once nothing of this component is on the stack.
    if (resuming_ > 0) return;
    for (Step& s : steps_)
        if (!s.live()) endHold(s);
    steps_.erase(std::remove_if(steps_.begin(), steps_.end(), [](const Step& s) { return !s.live(); }),
                 steps_.end());
}

Binder::Binder(Scene& scene, const std::map<std::string, std::string>& mapping, std::string where)
    : scene_(scene), mapping_(mapping), where_(std::move(where)) {}

Element* Binder::lookup(const std::string& field, bool optional) {
    auto it = mapping_.find(field);
    const std::string& name = it == mapping_.end() ? field : it->second;
    Element* e = scene_.find(name);
    if (!e && !optional) fail(field, name, "is not in the scene");
    return e;
}

void Binder::fail(const std::string& field, const std::string& element, const std::string& what) {
    errors_.push_back(where_ + ": field '" + field + "': element '" + element + "' " + what);
}

void Binder::element(const std::string& field, Element*& out) { out = lookup(field, false); }

void Binder::optionalElement(const std::string& field, Element*& out) { out = lookup(field, true); }

void Binder::element(const std::string& field, Element*& out, ElementKind kind) {
    out = lookup(field, false);
    if (out && out->kind() != kind) {
        fail(field, out->name(), std::string("is a ") + kindName(out->kind()) + ", not a " + kindName(kind));
        out = nullptr;
    }
}

void Binder::audio(const std::string& field, Element*& out) {
    out = lookup(field, false);
    if (!out || out->kind() == ElementKind::AudioSource) return;
    for (auto& c : out->children()) {
        if (c->kind() == ElementKind::AudioSource) {
            out = c.get();
            return;
        }
    }
    fail(field, out->name(), "holds no audio source");
    out = nullptr;
}

}  // namespace engine
