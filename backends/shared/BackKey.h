#pragma once

// The back key as the runtime hears it, for every backend: down from its press to its release,
// except that a press and a release within one frame still count as down for that frame (a
// phone's back button is often quicker than a frame).

#include "engine/Runtime.h"

namespace shared {

class BackKey {
public:
    explicit BackKey(engine::Runtime& runtime) : runtime_(runtime) {}

    void press();
    void release();
    // A press and a release at once (a browser's back button).
    void tap();
    // After each frame.
    void endFrame();

private:
    engine::Runtime& runtime_;
    bool down_ = false;
    bool wentDownThisFrame_ = false;
    bool releaseAfterFrame_ = false;
};

}  // namespace shared
