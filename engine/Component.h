#pragma once

// Components: C++ classes attached to a scene's elements, with optional lifecycle hooks (awake,
// enable, disable, per-frame update, late update, focus, key) and the coroutines they own. Also
// the handler table a scene's listeners call and the binder that resolves a component's fields.
// A component is not an element: it lives on one and goes with it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Element.h"
#include "engine/Result.h"
#include "engine/Step.h"

namespace engine {

class Runtime;
class Binder;

// What a scene's listeners can call on a component, by name.
class HandlerTable {
public:
    void add(std::string name, std::function<void()> handler) {
        handlers_[std::move(name)] = std::move(handler);
    }
    const std::function<void()>* find(const std::string& name) const {
        auto it = handlers_.find(name);
        return it == handlers_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, std::function<void()>> handlers_;
};

// A C++ class attached to an element of a scene. Hooks are all optional. A component is
// active while its element is visible and not destroyed: onEnable runs when it becomes
// active, onDisable when it stops being active, and its steps are dropped then.
class Component {
public:
    virtual ~Component();

    // Declares the component's fields: elements and components of the scene, by name.
    virtual void bind(Binder&) {}
    // Declares the handlers that the scene's buttons and inputs may call.
    virtual void handlers(HandlerTable&) {}

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void update(double /*elapsedSeconds*/) {}
    // Once per frame after its steps, its drawing and its end-of-frame steps, before a
    // requested scene load and the stores' commits: the frame's state is final here.
    virtual void lateUpdate() {}
    virtual void onFocus(bool /*focused*/) {}
    // A key went down (Runtime::pressKey says which keys reach components).
    virtual void onKey(const std::string& /*key*/) {}

    // Called once by the scene loader, before bind().
    void setUp(std::string typeName, Runtime* runtime) {
        typeName_ = std::move(typeName);
        runtime_ = runtime;
    }

    const std::string& typeName() const { return typeName_; }
    Element& element() const { return *element_; }
    Runtime& runtime() const { return *runtime_; }
    bool active() const { return active_; }

    // Starts a delayed step: it runs at once up to its first wait. A component that is not
    // active starts nothing.
    void start(Step step);
    std::size_t stepCount() const;

    // Asks for a frame at `appTimeUs` of the app's clock, for what a per-frame pass changes
    // then with no step waiting for it (a clock's next whole second): a backend that sleeps
    // between frames wakes for it. The earliest request still ahead counts; a time not ahead
    // of the frame that asks is no request. A step that resumes after its wait asks for the
    // next frame by itself.
    void frameAt(std::int64_t appTimeUs);

private:
    // The runtime drives the steps in their phases of a frame; the element attaches its
    // components and makes them active or not.
    friend class Runtime;
    friend class Element;
    void attach(Element& element) { element_ = &element; }
    void setActive(bool active);
    void resumeDue(StepPhase phase, std::int64_t nowUs);
    // The earliest time at which one of its steps may resume, or its frame is due; neverUs
    // when none can.
    std::int64_t nextWakeUs(std::int64_t nowUs, std::int64_t conditionPollUs) const;
    void resume(Step& step);
    void endHold(Step& step);
    void dropSteps();
    void sweep();

    std::string typeName_;
    Element* element_ = nullptr;
    Runtime* runtime_ = nullptr;
    bool active_ = false;
    int resuming_ = 0;
    std::vector<Step> steps_;
    std::int64_t frameDueUs_ = neverUs;
};

// Resolves a component's fields at scene load. A scene may map a field to an element of
// another name; an unmapped field names the element of its own name. Every failure is
// collected and fails the load with the file, the component and the element named.
class Binder {
public:
    Binder(class Scene& scene, const std::map<std::string, std::string>& mapping, std::string where);

    // An element of any kind, or of the kind given.
    void element(const std::string& field, Element*& out);
    void element(const std::string& field, Element*& out, ElementKind kind);
    void label(const std::string& field, Element*& out) { element(field, out, ElementKind::Label); }
    void button(const std::string& field, Element*& out) { element(field, out, ElementKind::Button); }
    void image(const std::string& field, Element*& out) { element(field, out, ElementKind::Image); }
    void input(const std::string& field, Element*& out) { element(field, out, ElementKind::TextInput); }
    void audio(const std::string& field, Element*& out);  // an audio source, or an object holding one
    void optionalElement(const std::string& field, Element*& out);

    // A component of type T on the element named by the field.
    template <typename T>
    void component(const std::string& field, T*& out, bool optional = false) {
        out = nullptr;
        Element* holder = lookup(field, optional);
        if (!holder) return;
        out = holder->findComponent<T>();
        if (!out && !optional) fail(field, holder->name(), "carries no component of the expected type");
    }

    const std::vector<std::string>& errors() const { return errors_; }
    // For what a component checks itself, such as the children it reaches by position.
    void fail(const std::string& field, const std::string& element, const std::string& what);

private:
    Element* lookup(const std::string& field, bool optional);

    Scene& scene_;
    const std::map<std::string, std::string>& mapping_;
    std::string where_;
    std::vector<std::string> errors_;
};

}  // namespace engine
