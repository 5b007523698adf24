// The desktop app: a window, its renderer, input and sound, the SQLite store and the
// desktop services around the engine's runtime, and a frame loop that sleeps.
//
// The loop runs a frame when something happened (input, a window event) or when the app
// has something due: a delayed step's wait ending, or at the latest every 100 ms while the
// scene runs (per-frame passes such as the set clock need frames). A frame advances the
// runtime's clock by the real time elapsed, delivers the window's input between
// beginFrame and finishFrame, and draws only when an element changed; the window is
// presented again from the last picture when it is exposed. Between frames the loop waits
// for events in SDL_WaitEventTimeout and never spins. --always-redraw draws and presents
// 60 times a second, as a game loop would, for comparison.

#include "backends/desktop/DesktopApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "app/AppComponents.h"
#include "app/BuildSettings.h"
#include "backends/desktop/AppLog.h"
#include "backends/desktop/DesktopAndroidBridge.h"
#include "backends/desktop/DesktopAudio.h"
#include "backends/desktop/DesktopDevice.h"
#include "backends/desktop/DesktopShareSheet.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/HouseAdvertSdk.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/ShapeMasks.h"
#include "backends/desktop/SqliteStore.h"
#include "backends/desktop/UserFolders.h"
#include "backends/desktop/WindowInput.h"
#include "engine/Runtime.h"

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program starts, before main: the start-up time counts from here.
const Clock::time_point processStart = Clock::now();

constexpr std::int64_t idleTickUs = 100'000;
constexpr std::int64_t shortestFrameUs = 16'000;
constexpr std::int64_t alwaysRedrawFrameUs = 16'667;

std::int64_t microsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count();
}

std::optional<platform::LocalDate> parseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char extra = 0;
    if (text.empty() || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3) return std::nullopt;
    return platform::LocalDate{y, m, d};
}

// The window's icon: an orange ball on the table's blue, drawn like the app's marks.
void setIcon(SDL_Window* window) {
    const int side = 64;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    Mask table = circleMask(side / 2, 0);
    Mask ball = markMask("dot", 30, 30);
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
            px[y * (icon->pitch / 4) + x] = (static_cast<std::uint32_t>(a * 255) << 24) |
                                            (static_cast<std::uint32_t>(r) << 16) |
                                            (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
        }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The window's first size: as asked, made smaller to fit the screen (keeping its shape).
engine::Size windowSize(const AppOptions& o) {
    engine::Size size{o.width, o.height};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        float k = std::min({1.0f, usable.w * 0.95f / size.width, usable.h * 0.95f / size.height});
        size = {static_cast<int>(size.width * k), static_cast<int>(size.height * k)};
    }
    return size;
}

std::unique_ptr<engine::SettingsStore> openStore(const std::string& path, AppLog& log) {
    return openSettingsStore(path, [&](const std::string& line) { log.line(line); });
}

// Everything the desktop app is made of, in the order it is built (and torn down the other way).
class DesktopApp {
public:
    DesktopApp(const AppOptions& options, AppLog& log, SDL_Window* window, std::unique_ptr<SdlRenderer> renderer)
        : options_(options),
          log_(log),
          window_(window),
          renderer_(std::move(renderer)),
          folders_(UserFolders::fromEnvironment()),
          store_(openStore(options.store.empty() ? folders_.data + "/settings.db" : options.store, log)),
          device_(deviceSettings(), log),
          audio_([this](const std::string& line) { log_.line(line); }),
          shareSheet_(shareServices()),
          android_([this](const std::string& line) { log_.line(line); }) {
        app::registerAppComponents(registry_);
        runtime_ = std::make_unique<engine::Runtime>(
            *store_, platform::Platform{device_, audio_, shareSheet_, android_, ads_}, registry_,
            engine::SceneSource{options.scenes.empty() ? std::string("scenes") : options.scenes});
        runtime_->setRenderer(renderer_.get());
        renderer_->addOverlay(&ads_);
        renderer_->addOverlay(&shareSheet_);
        ads_.setChanged([this] { runtime_->touch(); });
        ads_.setClickThrough([this] { device_.openUrl(settings::storePageUrl); });
        device_.setScreenSize([this] { return renderer_->screenSize(); });
        input_ = std::make_unique<WindowInput>(*runtime_, *renderer_, shareSheet_, ads_);
    }

    ~DesktopApp() {
        // Components release their adverts and steps while the services still stand.
        input_.reset();
        runtime_.reset();
    }

    int run() {
        std::string first = options_.scene.empty() ? "Splash" : options_.scene;
        engine::Status loaded = runtime_->loadScene(first);
        if (!loaded.ok()) {
            log_.line(loaded.error().message);
            return 1;
        }
        return loop();
    }

private:
    DesktopDevice::Settings deviceSettings() const {
        DesktopDevice::Settings s;
        s.cachePath = options_.cache.empty() ? folders_.cache : options_.cache;
        s.isDevice = options_.device;
        s.date = parseDate(options_.date);
        if (options_.network == "on") s.network = NetworkMode::AlwaysOn;
        if (options_.network == "off") s.network = NetworkMode::AlwaysOff;
        return s;
    }

    DesktopShareSheet::Services shareServices() {
        DesktopShareSheet::Services s;
        s.copyText = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
        s.openUrl = [this](const std::string& url) { device_.openUrl(url); };
        s.changed = [this] { runtime_->touch(); };
        s.picturesFolder = folders_.pictures;
        return s;
    }

    // How long the loop may sleep before the next frame.
    std::int64_t sleepUs(std::int64_t sinceFrameUs) const {
        if (options_.alwaysRedraw) return alwaysRedrawFrameUs - sinceFrameUs;
        std::int64_t wake = runtime_->nextStepWakeUs(idleTickUs);
        std::int64_t untilStep = wake == std::numeric_limits<std::int64_t>::max()
                                     ? idleTickUs
                                     : wake - runtime_->nowUs() - sinceFrameUs;
        std::int64_t sleep = std::min(idleTickUs - sinceFrameUs, untilStep);
        // Never more than 60 frames a second, whatever waits for the end of a frame.
        return std::max(sleep, shortestFrameUs - sinceFrameUs);
    }

    int loop() {
        Clock::time_point lastFrame = Clock::now();
        Clock::time_point loopStart = lastFrame;
        bool first = true;
        while (true) {
            std::int64_t sleep = first ? 0 : sleepUs(microsSince(lastFrame));
            if (options_.screenshotAfter)
                sleep = std::min(sleep, static_cast<std::int64_t>(*options_.screenshotAfter * 1e6) - microsSince(loopStart));
            // Waits end on whole milliseconds: rounded up, a step is never woken a hair early;
            // rounded down, the comparison loop keeps its 60 frames a second.
            std::int64_t ms = options_.alwaysRedraw ? sleep / 1000 : (sleep + 999) / 1000;
            if (ms > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));

            Clock::time_point now = Clock::now();
            std::int64_t dt = std::chrono::duration_cast<std::chrono::microseconds>(now - lastFrame).count();
            lastFrame = now;
            runtime_->beginFrame(first ? 0 : dt);
            input_->deliverFocus();
            SDL_Event event;
            while (SDL_PollEvent(&event)) input_->handle(event);
            if (input_->takeResized() && renderer_->refreshSize()) runtime_->touch();
            if (options_.alwaysRedraw) runtime_->touch();
            std::uint64_t drawsBefore = renderer_->drawCount();
            runtime_->finishFrame();
            input_->endFrame();
            bool drew = renderer_->drawCount() != drawsBefore;
            if (input_->takeExposed() || drew) renderer_->present();

            if (first) {
                first = false;
                reportStart();
                audio_.open();
            }
            if (options_.screenshotAfter && microsSince(loopStart) >= *options_.screenshotAfter * 1e6) {
                reportEnd(loopStart);
                return saveScreenshot();
            }
            if (device_.quitRequested() || input_->quitRequested()) {
                reportEnd(loopStart);
                return 0;
            }
        }
    }

    void reportStart() {
        engine::Size px = renderer_->screenSize();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        log_.line("window " + std::to_string(w) + "x" + std::to_string(h) + " (" + std::to_string(px.width) + "x" +
                  std::to_string(px.height) + " pixels), drawn with " + renderer_->backendName() +
                  (renderer_->accelerated() ? " (hardware)" : " (software)") + ", first frame after " +
                  std::to_string(microsSince(processStart) / 1000) + " ms");
    }

    void reportEnd(Clock::time_point loopStart) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", microsSince(loopStart) / 1e6);
        log_.line(std::to_string(runtime_->frameCount()) + " frames in " + seconds + " s, " +
                  std::to_string(renderer_->drawCount()) + " of them drawn");
    }

    int saveScreenshot() {
        engine::Status saved = savePng(renderer_->readScreen(), options_.screenshotPath);
        if (!saved.ok()) {
            log_.line("cannot save the window: " + saved.error().message);
            return 1;
        }
        log_.line("saved the window to " + options_.screenshotPath);
        return 0;
    }

    const AppOptions& options_;
    AppLog& log_;
    SDL_Window* window_;
    std::unique_ptr<SdlRenderer> renderer_;
    UserFolders folders_;
    std::unique_ptr<engine::SettingsStore> store_;
    DesktopDevice device_;
    DesktopAudio audio_;
    HouseAdvertSdk ads_;
    DesktopShareSheet shareSheet_;
    DesktopAndroidBridge android_;
    engine::ComponentRegistry registry_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<WindowInput> input_;
};

}  // namespace

int runDesktop(const AppOptions& options) {
    UserFolders folders = UserFolders::fromEnvironment();
    AppLog log;
    log.openFile(folders.state + "/kestrelmark.log");

    // Without a font nothing can be drawn, so its absence ends the run before a window opens.
    auto fonts = FontLibrary::open();
    if (!fonts) {
        log.line(fonts.error().message);
        return 1;
    }
    if (!fonts.value()->note().empty()) log.line(fonts.value()->note());

    // SDL falls back to a window that nobody sees when there is no display; a video driver
    // named in SDL_VIDEODRIVER (offscreen for tests, kmsdrm on a console) is taken as meant.
    const char* namedDriver = std::getenv("SDL_VIDEODRIVER");
    const char* noDisplay = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so no window can open; "
                            "run inside a desktop session, or use --headless";
    if (!namedDriver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        log.line(noDisplay);
        return 1;
    }
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log.line(std::string("no display: cannot open a window (") + SDL_GetError() +
                 "); check DISPLAY or WAYLAND_DISPLAY, or use --headless");
        return 1;
    }
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!namedDriver && (driver == "offscreen" || driver == "dummy")) {
        log.line(std::string("no display: SDL found no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
                             "lead nowhere); use --headless to run without a window"));
        SDL_Quit();
        return 1;
    }
    int code = 1;
    {
        engine::Size size = windowSize(options);
        SDL_Window* window = SDL_CreateWindow("Kestrelmark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                              size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) {
            log.line(std::string("no display: cannot open a window (") + SDL_GetError() + ")");
            SDL_Quit();
            return 1;
        }
        SDL_SetWindowMinimumSize(window, 320, 180);
        setIcon(window);
        SDL_StopTextInput();
        auto renderer = SdlRenderer::forWindow(window, *fonts.value());
        if (!renderer) {
            log.line(renderer.error().message);
        } else {
            DesktopApp app(options, log, window, std::move(renderer.value()));
            code = app.run();
        }
        SDL_DestroyWindow(window);
    }
    fonts.value().reset();
    SDL_Quit();
    return code;
}

}  // namespace desktop
