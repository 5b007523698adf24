#pragma once

// The scene loader: a scene file's JSON text into a Scene, with every problem named by file and
// element. It reads no file (the runtime does) and runs no lifecycle hook (awake and enable
// are the runtime's, once the scene is swapped in).

#include <memory>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/Result.h"
#include "engine/Scene.h"

namespace engine {

class Runtime;

// Builds a scene from its JSON text: the element tree, the components with their field
// bindings, and what each button and text input calls. Every problem is reported with the
// file and the element it concerns; a scene with any problem is not built.
Result<std::unique_ptr<Scene>> buildScene(const std::string& name, const std::string& json,
                                          const std::string& file, const ComponentRegistry& registry,
                                          Runtime* runtime);

}  // namespace engine
