// The floor for the desktop app's memory and start: a bare SDL2 window of the app's size, with
// SDL's renderer as the app picks it, one cleared frame presented, then nothing but waiting for
// events until it is closed or killed. Prints "first frame after N ms" to standard error as the
// app does, so that bench/desktop_app.sh measures both alike.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// As the app chooses (backends/desktop/SdlRenderer.cpp): SDL's software renderer on the
// window's surface unless there is a graphics device or SDL_RENDER_DRIVER names one.
bool hardwareRenderer() {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return true;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
}

}  // namespace

int main(int, char**) {
    const Uint64 start = SDL_GetTicks64();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          1280, 720, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = nullptr;
    if (window && hardwareRenderer()) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (window && !renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 16, 32, 64, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::fprintf(stderr, "bare window: first frame after %llu ms\n",
                 static_cast<unsigned long long>(SDL_GetTicks64() - start));
    for (SDL_Event event;;) {
        if (!SDL_WaitEvent(&event) || event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
