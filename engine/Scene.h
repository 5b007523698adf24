#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Element.h"

namespace engine {

class Runtime;
class Component;

// One loaded scene: its element tree, its components in scene order and a name index.
class Scene {
public:
    Scene(std::string name, Runtime* runtime);
    ~Scene();

    const std::string& name() const { return name_; }
    Runtime* runtime() const { return runtime_; }
    Element& root() { return *root_; }
    const Element& root() const { return *root_; }
    void setRoot(std::unique_ptr<Element> root);

    // A name, or a name followed by child positions counted from 0 ("scoreDisplay2.1").
    Element* find(const std::string& nameOrPath) const;
    Element* findByName(const std::string& name) const;
    void index(Element& element);
    void unindex(Element& element);

    // Components in scene order: depth first, each element's own in the order attached.
    const std::vector<Component*>& components() const { return components_; }
    void rebuildComponentList();

    // Bumped by every change that can alter the drawn picture.
    std::uint64_t revision() const { return revision_; }
    void touch();

    // Once started, visibility changes enable and disable components.
    bool started() const { return started_; }
    void setStarted(bool started) { started_ = started; }
    void visibilityChanged(const std::vector<Element*>& changed);

private:
    std::string name_;
    Runtime* runtime_;
    std::unique_ptr<Element> root_;
    std::unordered_map<std::string, Element*> byName_;
    std::vector<Component*> components_;
    std::uint64_t revision_ = 1;
    bool started_ = false;
};

}  // namespace engine
