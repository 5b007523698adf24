#pragma once

#include "backends/sim/EventLog.h"
#include "engine/Runtime.h"

namespace sim {

// Prints a "scene" event for every scene the runtime loads.
class SceneEvents final : public engine::RuntimeObserver {
public:
    explicit SceneEvents(EventLog& log) : log_(log) {}
    void sceneLoaded(const std::string& name) override { log_.event("scene", {{"name", name}}); }

private:
    EventLog& log_;
};

}  // namespace sim
