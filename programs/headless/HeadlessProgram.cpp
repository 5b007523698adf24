// The headless program's composition root: the app's components on the simulated backend,
// driven by a script, drawn and stored by whatever the program gives (the desktop's offscreen
// renderer and SQLite store natively; the WebAssembly builds give what they have), and with a
// live setup publishing through the program's feed as the desktop app does. Portable: the
// native pieces are wired in HeadlessDesktop.cpp.

#include "programs/headless/HeadlessProgram.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/AppComponents.h"
#include "app/Preferences.h"
#include "app/SavingNoticeWords.h"
#include "backends/shared/Today.h"
#include "backends/sim/SceneEvents.h"
#include "backends/sim/ScriptDriver.h"
#include "engine/Runtime.h"

namespace programs {

namespace {

namespace fs = std::filesystem;

// The driver's own cache folder when none is given: a new one, removed with all it holds when
// the run ends. When none can be made the system's temporary folder stands in; that one is
// only used, never removed.
class OwnCacheFolder {
public:
    explicit OwnCacheFolder(std::ostream& err) {
        std::error_code error;
        fs::path base = fs::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / "kestrelmark-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            made_ = true;
        } else {
            path_ = base.string();
            err << "kestrelmark: cannot make a temporary folder in " << path_ << " (" << std::strerror(errno)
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

int runHeadless(const AppOptions& o, HeadlessBackend& backend, std::istream& input, std::ostream& out,
                std::ostream& err) {
    // The driver publishes only when told to: the desktop's config file is not read.
    auto liveSet = liveSetup(o, LiveConfigFile::Ignored, takeLiveEnvironment());
    if (!liveSet) {
        err << "kestrelmark: " << liveSet.error().message << "\n";
        return 2;
    }
    const std::optional<LiveSetup>& live = liveSet.value();
    std::ifstream file;
    if (!o.script.empty()) {
        file.open(o.script);
        if (!file) {
            err << "kestrelmark: cannot read the script " << o.script << "\n";
            return 2;
        }
    }
    std::istream& script = o.script.empty() ? input : file;

    // Declared first, so that it goes last, after everything that may still write into it.
    std::optional<OwnCacheFolder> ownCache;
    if (o.cache.empty()) ownCache.emplace(err);
    const std::string& cache = ownCache ? ownCache->path() : o.cache;

    engine::Runtime* runtimePtr = nullptr;
    sim::EventLog log([&] { return runtimePtr ? runtimePtr->now() : 0.0; });
    log.setOutput(&out);
    log.setKeep(false);
    sim::SimPlatform sim(log);
    // A date given makes the run repeatable: its clock starts at midnight. Otherwise it is now.
    sim.device.setDate(o.date.value_or(shared::today()));
    if (!o.date) sim.device.setTimeAtStart(shared::timeOfDay());
    sim.device.setScreenSize(o.size);
    sim.device.setCachePath(cache);
    sim.android.setCacheRoot(cache);
    sim.device.setIsDevice(o.device);
    sim.device.setPngEncoder([&backend](const engine::RgbImage& image) { return backend.encodePng(image); });

    auto logLine = [&](const std::string& line) { sim.device.log(line); };
    // --store opens both stores in the one file: the settings first, which checks the file
    // (and moves a damaged one aside), then the lasting store's tables beside them.
    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<platform::LastingStore> lasting;
    if (o.store.empty()) {
        store = std::make_unique<engine::MemoryStore>();
    } else {
        auto opened = backend.openStore(o.store, logLine);
        if (!opened) {
            err << "kestrelmark: " << opened.error().message << "\n";
            return 2;
        }
        store = std::move(opened.value());
        lasting = backend.openLastingStore(o.store, logLine);
        sim.useLastingStore(*lasting);
    }

    // Drawing goes to an offscreen picture, so that scripts can read the screen back. Without
    // a renderer the script still runs, undrawn.
    auto renderer = backend.renderer(o.size);
    if (!renderer && !renderer.error().message.empty())
        err << "kestrelmark: " << renderer.error().message << "; nothing is drawn\n";

    // Before the runtime, which reaches it to its last component.
    if (live) {
        auto started = backend.startLiveFeed(*live, *sim.lasting, logLine, [&] {
            if (runtimePtr) runtimePtr->damageWhole();
        });
        if (!started) {
            err << "kestrelmark: " << started.error().message << "\n";
            return 2;
        }
        sim.useLiveFeed(*started.value());
    }

    engine::ComponentRegistry registry;
    app::registerAppComponents(registry);
    engine::Runtime runtime(*store, sim.bundle(), registry, {o.scenes});
    runtimePtr = &runtime;
    runtime.setSavingNoticeWords(app::savingNoticeWords());
    // At the start of every frame: the adverts' loads, then what the live feed's network did.
    runtime.addFrameService([&sim](double now) { sim.ads.poll(now); });
    runtime.addFrameService([feed = sim.liveFeed](double) { feed->poll(); });
    runtime.setRenderer(renderer ? renderer.value() : nullptr);
    // Nobody looks at the offscreen picture: it is drawn only when a screenshot or a share
    // reads it, as it would have been drawn in its frame.
    runtime.setDrawing(engine::Runtime::Drawing::WhenRead);
    sim::SceneEvents observer(log);
    runtime.setObserver(&observer);

    sim::ScriptDriver driver(runtime, sim, log, o.frameMs * 1000);
    driver.setPngWriter([&backend](const engine::RgbImage& image, const std::string& path) {
        return backend.savePng(image, path);
    });
    if (o.realtime) {
        // Each frame waits until the wall clock has caught up with the virtual one.
        auto start = std::chrono::steady_clock::now();
        driver.setAfterFrame([&runtime, start] {
            std::this_thread::sleep_until(start + std::chrono::microseconds(runtime.nowUs()));
        });
    }

    // The scenes are laid out on the canvas of the screen's shape.
    runtime.setCanvas(engine::canvasFor(o.size));
    // The sound as the user last chose it (a --store keeps it), before the first scene plays any.
    app::applySoundPreferences(runtime.platform());
    engine::Status loaded = runtime.loadScene(o.scene);
    if (!loaded.ok()) {
        log.error(loaded.error().message, 0);
        return 1;
    }
    driver.run(script);
    const std::size_t undelivered = live ? backend.finishLiveFeed(lasting != nullptr, logLine) : 0;
    // The output ends with the script; what the app releases as it shuts down is not news.
    log.setOutput(nullptr);
    return o.liveStrict && undelivered ? 3 : 0;
}

}  // namespace programs
