#include "backends/web/PageLoop.h"

#include <algorithm>
#include <cmath>

#include "backends/web/PageInput.h"

extern "C" {
// library_loop.js
void kmLoopRequestFrame();
void kmLoopWakeAfter(int ms);
double kmLoopNow();
}

namespace web {

PageLoop::PageLoop(engine::Runtime& runtime, PageInput& input, std::function<bool()> quit)
    : runtime_(runtime), input_(input), quit_(std::move(quit)) {}

void PageLoop::start(std::function<void()> afterFirstFrame) {
    if (started_) return;
    started_ = true;
    afterFirstFrame_ = std::move(afterFirstFrame);
    lastMs_ = kmLoopNow();
    runFrame(0);
}

void PageLoop::wake() {
    if (started_ && !(quit_ && quit_())) kmLoopRequestFrame();
}

void PageLoop::frame(double nowMs) {
    if (!started_) return;
    // Animation frames carry the time their frame began, which may be a hair before the
    // moment an event asked for it: the clock never goes back. A frame the timer woke for a
    // moment now passed (the clock's next second) runs at that moment at least: at the frame's
    // own earlier time it would find nothing due and ask for yet another frame.
    double now = std::max(nowMs, lastMs_);
    if (dueMs_ > now && kmLoopNow() >= dueMs_) now = dueMs_;
    dueMs_ = 0;
    auto dt = static_cast<std::int64_t>(std::llround((now - lastMs_) * 1000));
    lastMs_ = now;
    runFrame(dt);
}

void PageLoop::runFrame(std::int64_t dtUs) {
    runtime_.beginFrame(dtUs);
    input_.deliver();
    runtime_.finishFrame();
    input_.endFrame();
    if (afterEveryFrame_) afterEveryFrame_();
    if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
    schedule();
}

void PageLoop::schedule() {
    if (quit_ && quit_()) return;
    if (input_.pending() || runtime_.drawingDue()) return kmLoopRequestFrame();
    const std::int64_t until = runtime_.untilNextFrameUs(0);
    if (until <= 0) return kmLoopRequestFrame();
    // Timers end on whole milliseconds, rounded up: a step is never woken a hair early.
    const int ms = static_cast<int>((until + 999) / 1000);
    dueMs_ = lastMs_ + ms;
    kmLoopWakeAfter(ms);
}

}  // namespace web
