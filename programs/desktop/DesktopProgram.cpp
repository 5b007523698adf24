// The desktop program's composition root: the app's components on the desktop backend. It
// takes the store's lock (a second copy on the same store is refused before its window
// opens), builds the window's services, the store and the runtime, joins them (the overlays to the
// renderer, the advert's click-through to the store page, the screen size to the window),
// opens the first scene and hands the parts to the desktop's frame loop. With a live setup
// it publishes through libmosquitto's feed, whose mark the renderer draws under the overlays.

#include "programs/desktop/DesktopProgram.h"

#include <memory>
#include <string>

#include <SDL.h>

#include "app/AppComponents.h"
#include "app/BuildSettings.h"
#include "app/MatchArchive.h"
#include "app/Preferences.h"
#include "app/SavingNoticeWords.h"
#include "backends/desktop/AppLog.h"
#include "backends/desktop/DesktopAudio.h"
#include "backends/desktop/DesktopDevice.h"
#include "backends/desktop/DesktopShareSheet.h"
#include "backends/desktop/DesktopWindow.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/FrameLoop.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"
#include "backends/desktop/StoreLock.h"
#include "backends/desktop/UserFolders.h"
#include "backends/desktop/WindowInput.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "backends/shared/StandInAndroidBridge.h"
#include "engine/Runtime.h"
#include "programs/LivePublishing.h"

namespace programs {

namespace {

using desktop::AppLog;

desktop::NetworkMode networkMode(NetworkSetting setting) {
    switch (setting) {
        case NetworkSetting::On: return desktop::NetworkMode::AlwaysOn;
        case NetworkSetting::Off: return desktop::NetworkMode::AlwaysOff;
        case NetworkSetting::Machine: break;
    }
    return desktop::NetworkMode::Machine;
}

std::unique_ptr<desktop::SqliteStore> openStore(const std::string& path, AppLog& log) {
    return desktop::openSettingsStore(path, [&](const std::string& line) { log.line(line); });
}

// Everything the desktop app is made of, in the order it is built (and torn down the other way).
class DesktopApp {
public:
    DesktopApp(const AppOptions& options, const std::optional<LiveSetup>& live, AppLog& log,
               desktop::DesktopWindow& window, std::unique_ptr<desktop::SdlRenderer> renderer,
               std::string storePath)
        : options_(options),
          log_(log),
          window_(window),
          renderer_(std::move(renderer)),
          folders_(desktop::UserFolders::fromEnvironment()),
          storePath_(std::move(storePath)),
          store_(openStore(storePath_, log)),
          // After the settings store, which checks the file first.
          lasting_(desktop::openLastingStore(storePath_, [this](const std::string& line) { log_.line(line); },
                                             desktop::fileRetryInterval, {app::archiveShelf})),
          device_(deviceSettings(), log),
          audio_([this](const std::string& line) { log_.line(line); }),
          shareSheet_(shareServices()),
          android_(
              "on a desktop", [this](const std::string& line) { log_.line(line); }, desktop::fileUrl) {
        if (live) startLive(*live);
        platform::LiveFeed& feed = liveFeed_ ? static_cast<platform::LiveFeed&>(*liveFeed_) : noFeed_;
        app::registerAppComponents(registry_);
        runtime_ = std::make_unique<engine::Runtime>(
            *store_, platform::Platform{device_, audio_, shareSheet_, android_, ads_, *lasting_, feed},
            registry_, engine::SceneSource{options.scenes});
        runtime_->setSavingNoticeWords(app::savingNoticeWords());
        // At the start of every frame: a store that keeps its writes in memory tries its file
        // again when a try is due, the house advert's loads, then what the feed's network did.
        runtime_->addFrameService([this](double) {
            lasting_->tryTheFileAgain();
            store_->tryTheFileAgain();
        });
        runtime_->addFrameService([this](double now) { ads_.poll(now); });
        runtime_->addFrameService([&feed](double) { feed.poll(); });
        runtime_->setRenderer(renderer_.get());
        if (liveFeed_) renderer_->addOverlay(liveFeed_.get());
        renderer_->addOverlay(&ads_);
        renderer_->addOverlay(&shareSheet_);
        ads_.setChanged([this] { redraw(); });
        ads_.setClickThrough([this] { device_.openUrl(settings::storePageUrl); });
        device_.setScreenSize([this] { return renderer_->screenSize(); });
        input_ = std::make_unique<desktop::WindowInput>(*runtime_, *renderer_, shareSheet_, ads_);
    }

    ~DesktopApp() {
        // Every callback of a backend that reaches the runtime ends before the runtime does:
        // its teardown releases the components' adverts, and releasing the advert on screen
        // tells the advert SDK's change callback, which would then find no runtime.
        ending_ = true;
        ads_.setChanged(nullptr);
        ads_.setClickThrough(nullptr);
        // Components release their adverts and steps while the services still stand.
        input_.reset();
        runtime_.reset();
    }

    int run() {
        fitLayout();
        // The sound as the user last chose it, before the first scene plays any.
        app::applySoundPreferences(runtime_->platform());
        engine::Status loaded = runtime_->loadScene(options_.scene);
        if (!loaded.ok()) {
            log_.line(loaded.error().message);
            return 1;
        }
        desktop::FrameLoop::Settings settings;
        if (options_.alwaysRedraw) settings.redraw = desktop::FrameLoop::Redraw::Always;
        settings.stopAfterSeconds = options_.screenshotAfter;
        settings.resized = [this] { fitLayout(); };
        desktop::FrameLoop loop(*runtime_, window_, *renderer_, *input_, log_, settings);
        desktop::FrameLoop::End end =
            loop.run([this] { return device_.quitRequested(); }, [this] { audio_.open(); });
        int code = end == desktop::FrameLoop::End::TimeUp ? saveScreenshot() : 0;
        if (liveFeed_) {
            // The last states go out after the window has gone, so that closing feels immediate.
            SDL_HideWindow(window_.sdl());
            finishLiveFeed(*liveFeed_, desktopDrainMs, LastingKept::InFile,
                           [this](const std::string& line) { log_.line(line); });
        }
        return code;
    }

private:
    // What a backend's callback asks when what it shows has changed: the whole window drawn
    // again, while the app runs.
    void redraw() {
        if (runtime_ && !ending_) runtime_->damageWhole();
    }

    // The scenes and the overlays take the layout of the window's shape.
    void fitLayout() {
        shared::fitLayout(renderer_->screenSize(), *runtime_, {&ads_, &shareSheet_});
        if (liveFeed_) liveFeed_->setCanvas(engine::canvasFor(renderer_->screenSize()));
    }

    void startLive(const LiveSetup& live) {
        auto started = startLiveFeed(
            live, *lasting_, [this](const std::string& line) { log_.line(line); }, [this] { redraw(); });
        if (started)
            liveFeed_ = std::move(started.value());
        else
            log_.line(started.error().message + "; the match is not published");
    }

    desktop::DesktopDevice::Settings deviceSettings() const {
        desktop::DesktopDevice::Settings s;
        s.cachePath = options_.cache.empty() ? folders_.cache : options_.cache;
        s.isDevice = options_.device;
        s.date = options_.date;
        s.network = networkMode(options_.network);
        return s;
    }

    desktop::DesktopShareSheet::Services shareServices() {
        desktop::DesktopShareSheet::Services s;
        s.copyText = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
        s.openUrl = [this](const std::string& url) { device_.openUrl(url); };
        s.changed = [this] { redraw(); };
        s.picturesFolder = folders_.pictures;
        s.documentsFolder = folders_.documents;
        return s;
    }

    int saveScreenshot() {
        engine::Status saved = desktop::savePng(renderer_->readScreen(), options_.screenshotPath);
        if (!saved.ok()) {
            log_.line("cannot save the window: " + saved.error().message);
            return 1;
        }
        log_.line("saved the window to " + options_.screenshotPath);
        return 0;
    }

    const AppOptions& options_;
    AppLog& log_;
    desktop::DesktopWindow& window_;
    std::unique_ptr<desktop::SdlRenderer> renderer_;
    desktop::UserFolders folders_;
    std::string storePath_;
    std::unique_ptr<desktop::SqliteStore> store_;
    std::unique_ptr<desktop::SqliteLastingStore> lasting_;
    desktop::DesktopDevice device_;
    desktop::DesktopAudio audio_;
    shared::HouseAdvertSdk ads_;
    desktop::DesktopShareSheet shareSheet_;
    shared::StandInAndroidBridge android_;
    // Before the runtime, which reaches the feed to its last component.
    std::unique_ptr<mqtt::MosquittoFeed> liveFeed_;
    platform::NoLiveFeed noFeed_;
    engine::ComponentRegistry registry_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<desktop::WindowInput> input_;
    bool ending_ = false;
};

}  // namespace

int runDesktop(const AppOptions& options, const std::optional<LiveSetup>& live) {
    desktop::UserFolders folders = desktop::UserFolders::fromEnvironment();
    AppLog log;
    log.openFile(folders.state + "/kestrelmark.log");

    // Held to the end of the run; the kernel lets go of it however the process ends.
    const std::string storePath = options.store.empty() ? folders.storeFile() : options.store;
    auto lock = desktop::StoreLock::take(storePath);
    if (!lock) {
        log.line(lock.error().message);
        return 1;
    }

    // Declared before the fonts, so that the window and SDL's video end after them.
    std::unique_ptr<desktop::DesktopWindow> window;
    // Without a font nothing can be drawn, so its absence ends the run before a window opens.
    auto fonts = desktop::FontLibrary::open();
    if (!fonts) {
        log.line(fonts.error().message);
        return 1;
    }
    if (!fonts.value()->note().empty()) log.line(fonts.value()->note());

    auto opened = desktop::DesktopWindow::open(options.size);
    if (!opened) {
        log.line(opened.error().message);
        return 1;
    }
    window = std::move(opened.value());
    auto renderer = desktop::SdlRenderer::forWindow(window->sdl(), *fonts.value());
    if (!renderer) {
        log.line(renderer.error().message);
        return 1;
    }
    DesktopApp app(options, live, log, *window, std::move(renderer.value()), storePath);
    return app.run();
}

}  // namespace programs
