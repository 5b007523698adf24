#pragma once

// The first page's version line (the label versionTxt): "Kestrelmark 0.2.0", the build's
// version (app/Version.h), written into the label it is attached to when the scene is built.

#include "engine/Component.h"

namespace app::setup {

class VersionLabel final : public engine::Component {
public:
    void awake() override;
};

}  // namespace app::setup
