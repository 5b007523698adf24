#include "backends/desktop/FrameLoop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "backends/desktop/DesktopWindow.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/WindowInput.h"

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program starts, before main: the start-up time counts from here.
const Clock::time_point processStart = Clock::now();

constexpr std::int64_t shortestFrameUs = 16'000;
constexpr std::int64_t alwaysRedrawFrameUs = 16'667;

std::int64_t microsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

}  // namespace

FrameLoop::FrameLoop(engine::Runtime& runtime, DesktopWindow& window, SdlRenderer& renderer,
                     WindowInput& input, AppLog& log, Settings settings)
    : runtime_(runtime),
      window_(window),
      renderer_(renderer),
      input_(input),
      log_(log),
      settings_(settings) {}

std::int64_t FrameLoop::sleepUs(std::int64_t sinceFrameUs) const {
    if (settings_.redraw == Redraw::Always) return alwaysRedrawFrameUs - sinceFrameUs;
    // Never more than 60 frames a second, whatever waits for the end of a frame.
    return std::max(runtime_.untilNextFrameUs(sinceFrameUs), shortestFrameUs - sinceFrameUs);
}

FrameLoop::End FrameLoop::run(const std::function<bool()>& appQuits,
                              const std::function<void()>& afterFirstFrame) {
    const bool always = settings_.redraw == Redraw::Always;
    const std::optional<double>& stopAfter = settings_.stopAfterSeconds;
    Clock::time_point lastFrame = Clock::now();
    Clock::time_point loopStart = lastFrame;
    bool first = true;
    while (true) {
        std::int64_t sleep = first ? 0 : sleepUs(microsSince(lastFrame));
        if (stopAfter)
            sleep = std::min(sleep, static_cast<std::int64_t>(*stopAfter * 1e6) - microsSince(loopStart));
        // Waits end on whole milliseconds: rounded up, a step is never woken a hair early;
        // rounded down, the comparison loop keeps its 60 frames a second.
        std::int64_t ms = always ? sleep / 1000 : (sleep + 999) / 1000;
        // The wait reads the window's events into SDL's queue as it ends; without a wait they
        // are read here. Either way once a frame: each reading asks the X server.
        if (ms > 0) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
        } else {
            SDL_PumpEvents();
        }

        Clock::time_point now = Clock::now();
        std::int64_t dt = std::chrono::duration_cast<std::chrono::microseconds>(now - lastFrame).count();
        lastFrame = now;
        runtime_.beginFrame(first ? 0 : dt);
        input_.deliverFocus();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            input_.handle(event);
        if (input_.takeResized() && renderer_.refreshSize()) {
            if (settings_.resized) settings_.resized();
            runtime_.damageWhole();
        }
        if (always) runtime_.damageWhole();
        std::uint64_t drawsBefore = renderer_.drawCount();
        runtime_.finishFrame();
        input_.endFrame();
        bool drew = renderer_.drawCount() != drawsBefore;
        // An exposed window shows the last picture again, whole; it is still there to show.
        if (input_.takeExposed())
            renderer_.presentAgain();
        else if (drew)
            renderer_.present();

        if (first) {
            first = false;
            reportStart();
            afterFirstFrame();
        }
        if (stopAfter && microsSince(loopStart) >= *stopAfter * 1e6) {
            reportEnd(microsSince(loopStart) / 1e6);
            return End::TimeUp;
        }
        if (appQuits() || input_.quitRequested()) {
            reportEnd(microsSince(loopStart) / 1e6);
            return End::Quit;
        }
    }
}

void FrameLoop::reportStart() {
    engine::Size px = renderer_.screenSize();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.sdl(), &w, &h);
    log_.line("window " + std::to_string(w) + "x" + std::to_string(h) + " (" + std::to_string(px.width) +
              "x" + std::to_string(px.height) + " pixels), drawn with " + renderer_.backendName() +
              (renderer_.accelerated() ? " (hardware)" : " (software)") + ", first frame after " +
              std::to_string(microsSince(processStart) / 1000) + " ms");
}

void FrameLoop::reportEnd(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    log_.line(std::to_string(runtime_.frameCount()) + " frames in " + text + " s, " +
              std::to_string(renderer_.drawCount()) + " of them drawn");
}

}  // namespace desktop
