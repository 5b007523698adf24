#pragma once

// The browser's frame loop: the runtime's frames in the page's animation frames, only when
// there is something to do, so an idle page costs next to nothing.
// Implements: a frame in the next animation frame after an event of the page or a change that
// is not drawn yet (a tap's pressed look is in the very next one); otherwise a timer to the
// runtime's next wake (a delayed step's wait ending) or at the latest 100 ms, when the frame
// runs the per-frame passes (the set clock) and draws only if something changed. The clock
// moves by the page's time between frames; the page's event input goes in between the two
// halves of the frame. No frames while the page is hidden (the browser holds animation frames
// back) or after the app quit.
// Does not: run frames at a fixed rate, or catch up on a hidden page's missed frames.

#include <cstdint>
#include <functional>

#include "engine/Runtime.h"

namespace web {

class PageInput;

class PageLoop {
public:
    PageLoop(engine::Runtime& runtime, PageInput& input, std::function<bool()> quit);

    // The first frame, now; `afterFirstFrame` runs once it is drawn.
    void start(std::function<void()> afterFirstFrame);
    // Something happened: a frame at the next animation frame.
    void wake();
    // Runs after every frame (the page's mirror follows what it drew).
    void setAfterEveryFrame(std::function<void()> after) { afterEveryFrame_ = std::move(after); }
    void frame(double nowMs);

    bool started() const { return started_; }

private:
    void runFrame(std::int64_t dtUs);
    void schedule();

    engine::Runtime& runtime_;
    PageInput& input_;
    std::function<bool()> quit_;
    std::function<void()> afterFirstFrame_;
    std::function<void()> afterEveryFrame_;
    bool started_ = false;
    double lastMs_ = 0;
    // When the timer asked for the next frame is due, on the frames' clock; 0 when none is.
    double dueMs_ = 0;
};

}  // namespace web
