#pragma once

// The keys' help: F1, or a typed "?", shows or hides an overlay that lists every key of the
// board (from the board's own table of keys, so the list is never out of step); its close
// button or the back key hides it.

#include <string>

#include "engine/Component.h"
namespace app::scoreboard {

class KeyHelp final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void awake() override;
    void update(double elapsedSeconds) override;
    void onKey(const std::string& key) override;

private:
    engine::Element* keyHelp_ = nullptr;
    engine::Element* rows_ = nullptr;
};

}  // namespace app::scoreboard
