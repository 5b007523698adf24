#include "backends/shared/TapGesture.h"

namespace shared {

void TapGesture::setPressed(const engine::Element* element) {
    if (element == shownPressed_) return;
    redrawPressed();
    shownPressed_ = element;
    pressedInOverlay_ = element && !runtime_.holds(element);
    if (pressed_) pressed_(element);
    redrawPressed();
}

void TapGesture::redrawPressed() {
    if (!shownPressed_) return;
    // The pressed look stays inside the button's box. An overlay's buttons live as long as
    // the overlay; a scene's may be gone by the time it is let go, and took its look along.
    if (pressedInOverlay_)
        runtime_.damage(shownPressed_->worldRect());
    else if (runtime_.holds(shownPressed_))
        runtime_.redraw(*shownPressed_);
}

void TapGesture::press(engine::Point p) {
    down_ = true;
    target_ = nullptr;
    if (const engine::Element* sheet = sheet_ ? sheet_->overlayRoot() : nullptr) {
        setPressed(buttonAt(*sheet, p));
        return;
    }
    engine::TapResult hit = runtime_.hitTest(p);
    if (hit.outcome == engine::TapOutcome::Advert) {
        const engine::Element* advert = advert_.overlayRoot();
        setPressed(advert ? buttonAt(*advert, p) : nullptr);
        return;
    }
    target_ = hit.target;
    bool button = hit.outcome == engine::TapOutcome::Handled && hit.target &&
                  hit.target->kind() == engine::ElementKind::Button;
    setPressed(button ? hit.target : nullptr);
}

void TapGesture::release(engine::Point p) {
    if (!down_) return;
    down_ = false;
    setPressed(nullptr);
    if (sheet_ && sheet_->overlayRoot()) {
        sheet_->tap(p);
    } else {
        // The runtime hands a tap to a shown advert. Otherwise a press that slid off its
        // element before the release is no tap.
        engine::TapResult hit = runtime_.hitTest(p);
        if (hit.outcome == engine::TapOutcome::Advert || hit.target == target_) runtime_.tap(p);
    }
    target_ = nullptr;
}

void TapGesture::cancel() {
    down_ = false;
    target_ = nullptr;
    setPressed(nullptr);
}

}  // namespace shared
