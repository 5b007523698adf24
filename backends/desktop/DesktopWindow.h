#pragma once

// The desktop's window and the SDL video it lives in.
// Implements: the check that there is a display to open a window on (DISPLAY or
// WAYLAND_DISPLAY, or a video driver named in SDL_VIDEODRIVER, taken as meant), starting
// and ending SDL's video, a resizable window of a first size made smaller to fit the screen
// (keeping its shape), with the app's icon and a smallest size.
// Does not: draw (SdlRenderer), or read input (WindowInput).

#include <memory>

#include "engine/Geometry.h"
#include "engine/Result.h"

struct SDL_Window;

namespace desktop {

class DesktopWindow {
public:
    // Opens the window; an error says why none can open, and what to do instead.
    static engine::Result<std::unique_ptr<DesktopWindow>> open(engine::Size firstSize);
    // Closes the window and ends SDL's video.
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    SDL_Window* sdl() const { return window_; }

private:
    explicit DesktopWindow(SDL_Window* window) : window_(window) {}

    SDL_Window* window_;
};

}  // namespace desktop
