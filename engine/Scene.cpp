#include "engine/Scene.h"

#include <cstdlib>

#include "engine/Component.h"
#include "engine/Runtime.h"

namespace engine {

Scene::Scene(std::string name, Runtime* runtime)
    : name_(std::move(name)), runtime_(runtime), root_(std::make_unique<Element>(ElementKind::Object, "")) {
    root_->attachTo(this);
}

Scene::~Scene() = default;

void Scene::setRoot(std::unique_ptr<Element> root) {
    root_ = std::move(root);
    root_->attachTo(this);
    byName_.clear();
    struct Walk {
        static void run(Scene& s, Element& e) {
            s.index(e);
            for (auto& c : e.children()) run(s, *c);
        }
    };
    Walk::run(*this, *root_);
    rebuildComponentList();
}

void Scene::touch() {
    ++revision_;
    if (runtime_) runtime_->touch();
}

Element* Scene::findByName(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

Element* Scene::find(const std::string& nameOrPath) const {
    std::size_t dot = nameOrPath.find('.');
    Element* e = findByName(nameOrPath.substr(0, dot));
    while (e && dot != std::string::npos) {
        std::size_t next = nameOrPath.find('.', dot + 1);
        std::string part = nameOrPath.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        e = e->child(static_cast<std::size_t>(std::strtoul(part.c_str(), nullptr, 10)));
        dot = next;
    }
    return e;
}

void Scene::index(Element& element) {
    if (!element.name().empty()) byName_.emplace(element.name(), &element);
}

void Scene::unindex(Element& element) {
    auto it = byName_.find(element.name());
    if (it != byName_.end() && it->second == &element) byName_.erase(it);
    for (auto& c : element.children()) unindex(*c);
}

void Scene::rebuildComponentList() {
    components_.clear();
    struct Walk {
        static void run(std::vector<Component*>& out, const Element& e) {
            for (auto& c : e.components()) out.push_back(c.get());
            for (auto& c : e.children()) run(out, *c);
        }
    };
    Walk::run(components_, *root_);
}

void Scene::visibilityChanged(const std::vector<Element*>& changed) {
    if (!started_) return;
    for (Element* e : changed) {
        bool active = e->visible() && !e->destroyed();
        if (active == e->active_) continue;
        e->active_ = active;
        for (auto& c : e->components()) {
            if (active == c->active_) continue;
            c->active_ = active;
            if (active) {
                c->onEnable();
            } else {
                c->dropSteps();
                c->onDisable();
            }
        }
        if (active && e->kind() == ElementKind::AudioSource && e->playWhenEnabled()) e->play();
    }
}

}  // namespace engine
