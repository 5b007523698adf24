#include "engine/Scene.h"

#include <cstdlib>
#include <utility>

#include "engine/Check.h"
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
    index(*root_);
    rebuildComponentList();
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
        std::string part =
            nameOrPath.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        e = e->child(static_cast<std::size_t>(std::strtoul(part.c_str(), nullptr, 10)));
        dot = next;
    }
    return e;
}

void Scene::index(Element& subtree) {
    subtree.walk([this](Element& e) {
        if (e.destroyed()) return Visit::SkipChildren;
        if (!e.name().empty()) byName_.emplace(e.name(), &e);
        return Visit::Continue;
    });
}

void Scene::unindex(Element& subtree) {
    subtree.walk([this](Element& e) {
        auto it = byName_.find(e.name());
        if (it != byName_.end() && it->second == &e) byName_.erase(it);
    });
}

void Scene::rebuildComponentList() {
    components_.clear();
    root_->walk([this](const Element& e) {
        for (auto& c : e.components()) components_.push_back(c.get());
    });
}

std::unique_ptr<Element> Scene::release(Element& element) {
    KESTRELMARK_CHECK(element.scene() == this && element.parent(),
                      "release: not an element under this scene's root");
    unindex(element);
    std::unique_ptr<Element> released = element.parent()->releaseChild(element);
    rebuildComponentList();
    return released;
}

Element& Scene::adopt(std::unique_ptr<Element> element) {
    Element& adopted = root_->addChild(std::move(element));
    adopted.attachTo(this);
    index(adopted);
    rebuildComponentList();
    return adopted;
}

void Scene::start() {
    started_ = true;
    refreshActivity();
}

void Scene::refreshActivity() {
    // The list first: a hook may show, hide or destroy elements.
    std::vector<Element*> visible;
    root_->walk([&](Element& e) {
        if (!e.visible()) return Visit::SkipChildren;
        visible.push_back(&e);
        return Visit::Continue;
    });
    for (Element* e : visible) e->refreshActivity();
}

void Scene::forget(Element& destroyed) {
    unindex(destroyed);
    destroyed_.push_back(&destroyed);
}

void Scene::removeDestroyed() {
    std::vector<Element*> pending = std::exchange(destroyed_, {});
    // An element inside another destroyed one goes with its ancestor.
    std::vector<Element*> roots;
    for (Element* e : pending) {
        if (e->scene() != this) {
            // It moved with an ancestor that was kept across loads: it goes with that scene.
            if (e->scene()) e->scene()->destroyed_.push_back(e);
        } else if (!e->parent() || !e->parent()->destroyed()) {
            roots.push_back(e);
        }
    }
    if (roots.empty()) return;
    for (Element* e : roots)
        if (e->parent()) e->parent()->releaseChild(*e).reset();
    rebuildComponentList();
}

}  // namespace engine
