#include "app/scoreboard/KeepScreenAwake.h"

#include "engine/Runtime.h"

namespace app::scoreboard {

KeepScreenAwake::~KeepScreenAwake() { hold(false); }

void KeepScreenAwake::bind(engine::Binder& b) {
    b.element("shareScreen", shareScreen_, engine::ElementKind::Panel);
}

// The final result screen ends the match: from then on the screen may sleep.
void KeepScreenAwake::follow() { hold(!shareScreen_->visible()); }

void KeepScreenAwake::hold(bool awake) {
    if (awake == holding_) return;
    holding_ = awake;
    runtime().platform().device.keepScreenAwake(awake ? platform::KeepAwake::Yes : platform::KeepAwake::No);
}

}  // namespace app::scoreboard
