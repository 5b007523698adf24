/*
 * Builds the app with simulated surroundings and hands it to a script driver. The constructor sets
 * up the platform first, then the runtime on top of the store and registry, then renderer,
 * observer and driver, and only then loads the scene, so that loading already runs with all of
 * them in place. Output collects in the log until takeOutput empties it.
 */
#include "tests/probe/Session.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "app/AppComponents.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/sim/SceneEvents.h"

namespace probe {

namespace fs = std::filesystem;

namespace {

// Opened once: fontconfig's start is slow next to a replay.
desktop::FontLibrary* fonts() {
    // A failed opening is remembered as null too, and sessions then run without a renderer.
    static std::unique_ptr<desktop::FontLibrary> library = [] {
        auto opened = desktop::FontLibrary::open();
        return opened ? std::move(opened.value()) : nullptr;
    }();
    return library.get();
}

}  // namespace

struct Session::Parts {
    engine::MemoryStore store;
    engine::ComponentRegistry registry;
    std::unique_ptr<desktop::SdlRenderer> renderer;
    std::unique_ptr<sim::SceneEvents> sceneEvents;
    std::string cache;
    // The driver's output is written as the headless driver writes it, and thrown away.
    std::ostream discard{nullptr};
};

Session::Session(Drawing drawing, const std::string& firstScene)
    : parts_(std::make_unique<Parts>()),
      log_([this] { return runtime_ ? runtime_->now() : 0.0; }),
      platform_(log_) {
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards. If
    // it fails, the cache path stays empty and the destructor removes nothing.
    std::string pattern = (fs::temp_directory_path() / "kestrelmark-probe-XXXXXX").string();
    if (mkdtemp(pattern.data())) parts_->cache = pattern;
    log_.setOutput(&parts_->discard);
    platform_.device.setDate({2026, 12, 22});
    platform_.device.setCachePath(parts_->cache);
    platform_.android.setCacheRoot(parts_->cache);
    platform_.device.setPngEncoder(desktop::encodePng);
    app::registerAppComponents(parts_->registry);
    runtime_ = std::make_unique<engine::Runtime>(parts_->store, platform_.bundle(), parts_->registry,
                                                 engine::SceneSource{KESTRELMARK_SCENES_DIR});
    if (drawing == Drawing::On && fonts()) {
        auto made = desktop::SdlRenderer::offscreen({1280, 720}, *fonts());
        if (made) parts_->renderer = std::move(made.value());
    }
    runtime_->setRenderer(parts_->renderer.get());
    parts_->sceneEvents = std::make_unique<sim::SceneEvents>(log_);
    runtime_->setObserver(parts_->sceneEvents.get());
    driver_ = std::make_unique<sim::ScriptDriver>(*runtime_, platform_, log_, 10'000);
    driver_->setPngWriter(desktop::savePng);
    if (firstScene.empty()) return;
    engine::Status loaded = runtime_->loadScene(firstScene);
    if (!loaded.ok()) log_.error(loaded.error().message, 0);
}

Session::~Session() {
    // The driver holds the runtime, so it goes first; the runtime goes before the cache folder it
    // may use is deleted.
    driver_.reset();
    runtime_.reset();
    std::error_code ignored;
    if (!parts_->cache.empty()) fs::remove_all(parts_->cache, ignored);
}

void Session::runLine(const std::string& line) { driver_->runLine(line, ++lines_); }

std::vector<sim::Json> Session::takeOutput() {
    std::vector<sim::Json> out = log_.lines();
    log_.clear();
    return out;
}

}  // namespace probe
