#include "backends/shared/BackKey.h"

namespace shared {

void BackKey::press() {
    down_ = true;
    wentDownThisFrame_ = true;
    runtime_.setBackKeyDown(true);
}

void BackKey::release() {
    if (!down_) return;
    down_ = false;
    // Let go within the frame it went down in: the frame still sees it down.
    if (wentDownThisFrame_)
        releaseAfterFrame_ = true;
    else
        runtime_.setBackKeyDown(false);
}

void BackKey::tap() {
    press();
    release();
}

void BackKey::endFrame() {
    if (releaseAfterFrame_) {
        releaseAfterFrame_ = false;
        runtime_.setBackKeyDown(false);
    }
    wentDownThisFrame_ = false;
}

}  // namespace shared
