#pragma once

// One finger (or the mouse button) turned into taps, as every backend does it: the press shows
// the button under it pressed (the runtime draws it again as the look comes and goes); the
// release taps when it lands on what the press began on (a press that slid off its element is
// no tap). While a sheet of the backend's own is up, it takes the press and the tap; while the
// advert covers the app, the runtime hands the tap to it, and its buttons look pressed. Canvas
// points only: the backend maps its events first.
// Does not: drag, scroll, or follow a second finger (the backend keeps to the first).

#include <functional>

#include "backends/shared/Overlay.h"
#include "engine/Runtime.h"

namespace shared {

// An overlay that takes every tap while it is up (the desktop's share sheet).
class ModalOverlay : public Overlay {
public:
    virtual void tap(engine::Point canvasPoint) = 0;
};

class TapGesture {
public:
    // `pressed` hears the button to draw pressed (or null) whenever it changes; the renderer
    // takes it from there.
    TapGesture(engine::Runtime& runtime, const Overlay& advert,
               std::function<void(const engine::Element*)> pressed)
        : runtime_(runtime), advert_(advert), pressed_(std::move(pressed)) {}

    void setSheet(ModalOverlay* sheet) { sheet_ = sheet; }

    void press(engine::Point canvasPoint);
    void release(engine::Point canvasPoint);
    // The press ends without a tap (the system took the pointer away).
    void cancel();

    bool down() const { return down_; }
    // What the press began on: the element that a release on it would tap.
    const engine::Element* pressTarget() const { return target_; }

private:
    void setPressed(const engine::Element* element);
    void redrawPressed();

    engine::Runtime& runtime_;
    const Overlay& advert_;
    std::function<void(const engine::Element*)> pressed_;
    ModalOverlay* sheet_ = nullptr;
    const engine::Element* target_ = nullptr;
    const engine::Element* shownPressed_ = nullptr;
    bool pressedInOverlay_ = false;
    bool down_ = false;
};

}  // namespace shared
