#pragma once

// A loaded scene and its bookkeeping: the element tree, the name index, the components in scene
// order, which of them are active, the destroyed elements still to remove. Building one from a
// file is the scene loader's (engine/SceneLoader.h); loading and swapping scenes is the runtime's.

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

    // Moves an element with its subtree out of this scene, or into it under the root.
    std::unique_ptr<Element> release(Element& element);
    Element& adopt(std::unique_ptr<Element> element);

    // Components in scene order: depth first, each element's own in the order attached.
    const std::vector<Component*>& components() const { return components_; }

    // Once started, visibility changes make components active or not. Starting activates
    // the components of every visible element, in scene order; refreshActivity does the
    // same for elements that came in since.
    bool started() const { return started_; }
    void start();
    void refreshActivity();

    // A destroyed element leaves the index at once and the tree here, at a safe point.
    void forget(Element& destroyed);
    void removeDestroyed();

private:
    void index(Element& subtree);
    void unindex(Element& subtree);
    void rebuildComponentList();

    std::string name_;
    Runtime* runtime_;
    std::unique_ptr<Element> root_;
    std::unordered_map<std::string, Element*> byName_;
    std::vector<Component*> components_;
    std::vector<Element*> destroyed_;
    bool started_ = false;
};

}  // namespace engine
