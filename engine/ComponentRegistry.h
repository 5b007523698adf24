#pragma once

// The factory table from a scene file's component type name to the class that makes it. The
// composition root fills it (app::registerAppComponents); the engine itself knows no component.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {

// Component classes by their type name, as scene files name them.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    void add(const std::string& typeName, Factory factory) { factories_[typeName] = std::move(factory); }
    template <typename T>
    void add(const std::string& typeName) {
        add(typeName, [] { return std::make_unique<T>(); });
    }
    std::unique_ptr<Component> create(const std::string& typeName) const {
        auto it = factories_.find(typeName);
        return it == factories_.end() ? nullptr : it->second();
    }
    bool has(const std::string& typeName) const { return factories_.count(typeName) != 0; }

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
