#include "backends/desktop/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backends/shared/ShapeMasks.h"

namespace desktop {

namespace {

// The window's icon: an orange ball on the table's blue, drawn like the app's marks.
void setIcon(SDL_Window* window) {
    const int side = 64;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    shared::Mask table = shared::circleMask(side / 2, 0);
    shared::Mask ball = shared::markMask("dot", 30, 30);
    auto* px = static_cast<std::uint32_t*>(icon->pixels);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float a = table.at(x, y) / 255.0f;
            float r = 0x1d, g = 0x5f, b = 0xa8;
            int bx = x - 26, by = y - 10;
            if (bx >= 0 && by >= 0 && bx < 30 && by < 30) {
                float k = ball.at(bx, by) / 255.0f;
                r = r * (1 - k) + 0xff * k;
                g = g * (1 - k) + 0x8a * k;
                b = b * (1 - k) + 0x1f * k;
            }
            if (x >= 30 && x < 34 && y > 40) r = g = b = 0xff;
            px[y * (icon->pitch / 4) + x] =
                (static_cast<std::uint32_t>(a * 255) << 24) | (static_cast<std::uint32_t>(r) << 16) |
                (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
        }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The window's first size: as asked, made smaller to fit the screen (keeping its shape).
engine::Size fitted(engine::Size size) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        float k = std::min({1.0f, usable.w * 0.95f / size.width, usable.h * 0.95f / size.height});
        size = {static_cast<int>(size.width * k), static_cast<int>(size.height * k)};
    }
    return size;
}

}  // namespace

engine::Result<std::unique_ptr<DesktopWindow>> DesktopWindow::open(engine::Size firstSize) {
    // SDL falls back to a window that nobody sees when there is no display; a video driver
    // named in SDL_VIDEODRIVER (offscreen for tests, kmsdrm on a console) is taken as meant.
    const char* namedDriver = std::getenv("SDL_VIDEODRIVER");
    if (!namedDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return engine::Error{
            "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so no window can open; "
            "run inside a desktop session, or use --headless"};
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return engine::Error{std::string("no display: cannot open a window (") + SDL_GetError() +
                             "); check DISPLAY or WAYLAND_DISPLAY, or use --headless"};
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!namedDriver && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        return engine::Error{
            "no display: SDL found no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
            "lead nowhere); use --headless to run without a window"};
    }
    engine::Size size = fitted(firstSize);
    SDL_Window* window =
        SDL_CreateWindow("Kestrelmark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        engine::Error error{std::string("no display: cannot open a window (") + SDL_GetError() + ")"};
        SDL_Quit();
        return error;
    }
    SDL_SetWindowMinimumSize(window, 320, 180);
    setIcon(window);
    // Game controllers are a help, not a need: without them the keyboard and the mouse remain.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Typed text reaches the app from the start ("?" shows the keys), not only in a text input.
    SDL_StartTextInput();
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(window));
}

DesktopWindow::~DesktopWindow() {
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

}  // namespace desktop
