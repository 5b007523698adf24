#pragma once

// Keeps the screen awake while a match is on the scoreboard: from the scene's opening until
// the final result screen shows, or the scene goes (to the next set, which holds it again at
// once, or back to the menu). An umpire who taps once a rally must never find the screen
// locked.

#include "engine/Component.h"
namespace app::scoreboard {

class KeepScreenAwake final : public engine::Component {
public:
    // A scene that goes takes its components without disabling them: the screen is let go here.
    ~KeepScreenAwake() override;

    void bind(engine::Binder& b) override;
    void onEnable() override { follow(); }
    void onDisable() override { hold(false); }
    void update(double) override { follow(); }

    bool holding() const { return holding_; }

private:
    void follow();
    void hold(bool awake);

    engine::Element* shareScreen_ = nullptr;
    bool holding_ = false;
};

}  // namespace app::scoreboard
