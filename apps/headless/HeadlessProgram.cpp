// The headless program's composition root: the app's components on the simulated backend,
// with the desktop's offscreen renderer and SQLite store, driven by a script; with a live
// setup, publishing through libmosquitto's feed as the desktop app does.

#include "apps/headless/HeadlessProgram.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/AppComponents.h"
#include "apps/LivePublishing.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"
#include "backends/sim/SceneEvents.h"
#include "backends/sim/ScriptDriver.h"
#include "engine/Runtime.h"

namespace apps {

namespace {

namespace fs = std::filesystem;

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The driver's own cache folder when none is given: a new one, removed with all it holds when
// the run ends. When none can be made the system's temporary folder stands in; that one is
// only used, never removed.
class OwnCacheFolder {
public:
    OwnCacheFolder() {
        std::error_code error;
        fs::path base = fs::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / "kestrelmark-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            made_ = true;
        } else {
            path_ = base.string();
            std::cerr << "kestrelmark: cannot make a temporary folder in " << path_ << " (" << std::strerror(errno)
                      << "); the cache folder is " << path_ << " itself\n";
        }
    }
    ~OwnCacheFolder() {
        std::error_code ignored;
        if (made_) fs::remove_all(path_, ignored);
    }
    OwnCacheFolder(const OwnCacheFolder&) = delete;
    OwnCacheFolder& operator=(const OwnCacheFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

}  // namespace

int runHeadless(const AppOptions& o, const std::optional<LiveSetup>& live) {
    std::ifstream file;
    if (!o.script.empty()) {
        file.open(o.script);
        if (!file) {
            std::cerr << "kestrelmark: cannot read the script " << o.script << "\n";
            return 2;
        }
    }
    std::istream& script = o.script.empty() ? std::cin : file;

    // Declared first, so that it goes last, after everything that may still write into it.
    std::optional<OwnCacheFolder> ownCache;
    if (o.cache.empty()) ownCache.emplace();
    const std::string& cache = ownCache ? ownCache->path() : o.cache;

    engine::Runtime* runtimePtr = nullptr;
    sim::EventLog log([&] { return runtimePtr ? runtimePtr->now() : 0.0; });
    log.setOutput(&std::cout);
    log.setKeep(false);
    sim::SimPlatform sim(log);
    // A date given makes the run repeatable: its clock starts at midnight. Otherwise it is now.
    std::tm now = localNow();
    sim.device.setDate(o.date.value_or(platform::LocalDate{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday}));
    if (!o.date) sim.device.setTimeAtStart({now.tm_hour, now.tm_min, now.tm_sec});
    sim.device.setScreenSize(o.size);
    sim.device.setCachePath(cache);
    sim.android.setCacheRoot(cache);
    sim.device.setIsDevice(o.device);
    sim.device.setPngEncoder(desktop::encodePng);

    auto logLine = [&](const std::string& line) { sim.device.log(line); };
    // --store opens both stores in the one file: the settings first, which checks the file
    // (and moves a damaged one aside), then the lasting store's tables beside them.
    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<platform::LastingStore> lasting;
    if (o.store.empty()) {
        store = std::make_unique<engine::MemoryStore>();
    } else {
        auto opened = desktop::SqliteStore::open(o.store, logLine);
        if (!opened) {
            std::cerr << "kestrelmark: " << opened.error().message << "\n";
            return 2;
        }
        store = std::move(opened.value());
        lasting = desktop::openLastingStore(o.store, logLine);
        sim.useLastingStore(*lasting);
    }

    // Drawing goes to an offscreen picture, with the renderer of the desktop window, so that
    // scripts can read the screen back. Without a font the script still runs, undrawn.
    auto fonts = desktop::FontLibrary::open();
    std::unique_ptr<desktop::SdlRenderer> renderer;
    if (!fonts) {
        std::cerr << "kestrelmark: " << fonts.error().message << "; nothing is drawn\n";
    } else {
        auto made = desktop::SdlRenderer::offscreen(o.size, *fonts.value());
        if (made) renderer = std::move(made.value());
        else std::cerr << "kestrelmark: " << made.error().message << "; nothing is drawn\n";
    }

    // Before the runtime, which reaches it to its last component.
    std::unique_ptr<mqtt::MosquittoFeed> feed;
    if (live) {
        auto started = startLiveFeed(*live, logLine, [&] {
            if (runtimePtr) runtimePtr->damageWhole();
        });
        if (!started) {
            std::cerr << "kestrelmark: " << started.error().message << "\n";
            return 2;
        }
        feed = std::move(started.value());
        if (renderer) renderer->addOverlay(feed.get());
        sim.useLiveFeed(*feed);
    }

    engine::ComponentRegistry registry;
    app::registerAppComponents(registry);
    engine::Runtime runtime(*store, sim.bundle(), registry, {o.scenes});
    runtimePtr = &runtime;
    runtime.setRenderer(renderer.get());
    // Nobody looks at the offscreen picture: it is drawn only when a screenshot or a share
    // reads it, as it would have been drawn in its frame.
    runtime.setDrawing(engine::Runtime::Drawing::WhenRead);
    sim::SceneEvents observer(log);
    runtime.setObserver(&observer);

    sim::ScriptDriver driver(runtime, sim, log, o.frameMs * 1000);
    driver.setPngWriter(desktop::savePng);
    if (o.realtime) {
        // Each frame waits until the wall clock has caught up with the virtual one.
        auto start = std::chrono::steady_clock::now();
        driver.setAfterFrame([&runtime, start] {
            std::this_thread::sleep_until(start + std::chrono::microseconds(runtime.nowUs()));
        });
    }

    engine::Status loaded = runtime.loadScene(o.scene);
    if (!loaded.ok()) {
        log.error(loaded.error().message, 0);
        return 1;
    }
    driver.run(script);
    if (feed) finishLiveFeed(*feed, headlessDrainMs, logLine);
    // The output ends with the script; what the app releases as it shuts down is not news.
    log.setOutput(nullptr);
    return 0;
}

}  // namespace apps
