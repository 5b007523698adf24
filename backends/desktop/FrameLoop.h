#pragma once

// The desktop's frame loop: the runtime's frames against the real clock and the window's
// events, sleeping in between.
// Implements: a frame when something happened (input, a window event) or when the app has
// something due: a delayed step's wait ending, or the time a component asked a frame for
// (Component::frameAt: the set clock's next second), and otherwise a second after the last
// frame (for what per-frame passes notice unasked, such as the network's reachability). A frame advances the
// runtime's clock by the real time elapsed, delivers the window's input between beginFrame and finishFrame,
// and draws only what changed; the renderer presents the rects it drew, and the whole picture again when the
// window is exposed. Between frames the loop waits for events in SDL_WaitEventTimeout and never spins.
// "Always redraw" draws the whole window and presents it 60 times a second, as a game loop would, for
// comparison. The log gets a line after the first frame (the window, the renderer, the time since the process
// started) and one at the end (frames run and drawn). Does not: build or own anything it runs; whoever wires
// the app hands it the parts.

#include <functional>
#include <optional>

#include "backends/desktop/AppLog.h"
#include "engine/Runtime.h"

namespace desktop {

class DesktopWindow;
class SdlRenderer;
class WindowInput;

class FrameLoop {
public:
    enum class Redraw { WhenChanged, Always };
    struct Settings {
        Redraw redraw = Redraw::WhenChanged;
        std::optional<double> stopAfterSeconds;  // the loop ends this long after it began
        std::function<void()> resized;           // the window took another size
    };
    enum class End { Quit, TimeUp };

    FrameLoop(engine::Runtime& runtime, DesktopWindow& window, SdlRenderer& renderer, WindowInput& input,
              AppLog& log, Settings settings);

    // Runs frames until the window or `appQuits` asks to quit, or the time is up;
    // `afterFirstFrame` runs once, after the first frame.
    End run(const std::function<bool()>& appQuits, const std::function<void()>& afterFirstFrame);

private:
    std::int64_t sleepUs(std::int64_t sinceFrameUs) const;
    void reportStart();
    void reportEnd(double seconds);

    engine::Runtime& runtime_;
    DesktopWindow& window_;
    SdlRenderer& renderer_;
    WindowInput& input_;
    AppLog& log_;
    Settings settings_;
};

}  // namespace desktop
