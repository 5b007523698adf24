// kestrelmark: the desktop app, or with --headless the script driver on the simulated backend.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/AppComponents.h"
#include "backends/AppOptions.h"
#include "backends/desktop/DesktopApp.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteStore.h"
#include "backends/sim/SceneEvents.h"
#include "backends/sim/ScriptDriver.h"
#include "engine/Runtime.h"

#ifndef KESTRELMARK_SCENES_DIR
#define KESTRELMARK_SCENES_DIR "scenes"
#endif

namespace {

const char* usage =
    "usage: kestrelmark [options]\n"
    "\n"
    "Keeps the score of a table tennis match. With no options it opens the app's window at the splash.\n"
    "\n"
    "  --headless              run on the simulated backend from a script (no window)\n"
    "  --script FILE           headless: the script (default: standard input)\n"
    "  --scene NAME            open this scene first instead of the splash (the store is not reset)\n"
    "  --store PATH            the settings store's SQLite file (headless default: in memory;\n"
    "                          desktop default: settings.db in ~/.local/share/kestrelmark)\n"
    "  --frame MS              headless: the frame time in milliseconds (default 10)\n"
    "  --date YYYY-MM-DD       the local date (default today)\n"
    "  --size WxH              the screen's size in pixels; desktop: the window's first size\n"
    "                          (default 1280x720)\n"
    "  --cache DIR             the temporary cache folder (headless default: a new temporary\n"
    "                          folder; desktop default: ~/.cache/kestrelmark)\n"
    "  --device                run as on a device: the Android bridge is used (and recorded or logged)\n"
    "  --scenes DIR            the folder of scene files (default: the build's scenes folder)\n"
    "  --network on|off        desktop: take the network as reachable or not, instead of asking\n"
    "                          the machine's interfaces\n"
    "  --always-redraw         desktop: draw every frame, 60 a second, for comparison\n"
    "  --screenshot-after S PATH  desktop: save the window as a PNG after S seconds and exit\n"
    "  --help                  this text\n"
    "\n"
    "Desktop keys: Escape is the back key; Enter lets go of a text field.\n"
    "The desktop app logs to standard error and to ~/.local/state/kestrelmark/kestrelmark.log.\n";

bool parseDate(const std::string& text, platform::LocalDate& out) {
    int y = 0, m = 0, d = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3) return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    out = {y, m, d};
    return true;
}

platform::LocalDate today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Returns an error text, or "" when the options are good.
std::string parseOptions(int argc, char** argv, AppOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--device") o.device = true;
        else if (a == "--always-redraw") o.alwaysRedraw = true;
        else if (a == "--script") { if (!value(o.script)) return a + " needs a file"; }
        else if (a == "--scene") { if (!value(o.scene)) return a + " needs a scene name"; }
        else if (a == "--store") { if (!value(o.store)) return a + " needs a path"; }
        else if (a == "--cache") { if (!value(o.cache)) return a + " needs a folder"; }
        else if (a == "--scenes") { if (!value(o.scenes)) return a + " needs a folder"; }
        else if (a == "--network") {
            if (!value(o.network) || (o.network != "on" && o.network != "off")) return "--network needs on or off";
        }
        else if (a == "--date") {
            platform::LocalDate d;
            if (!value(o.date) || !parseDate(o.date, d)) return "--date needs YYYY-MM-DD";
        } else if (a == "--frame") {
            char* end = nullptr;
            if (!value(v)) return "--frame needs milliseconds";
            o.frameMs = std::strtoll(v.c_str(), &end, 10);
            if (*end || o.frameMs <= 0 || o.frameMs > 10000) return "--frame needs a whole number of milliseconds from 1 to 10000";
        } else if (a == "--size") {
            char x = 0, extra = 0;
            if (!value(v) || std::sscanf(v.c_str(), "%d%c%d%c", &o.width, &x, &o.height, &extra) != 3 || x != 'x' ||
                o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
                return "--size needs WxH, such as 1280x720";
            o.sizeGiven = true;
        } else if (a == "--screenshot-after") {
            char* end = nullptr;
            if (!value(v)) return "--screenshot-after needs seconds and a path";
            double s = std::strtod(v.c_str(), &end);
            if (*end || s < 0) return "--screenshot-after needs seconds and a path";
            o.screenshotAfter = s;
            if (!value(o.screenshotPath)) return "--screenshot-after needs seconds and a path";
        } else {
            return "unknown option " + a;
        }
    }
    return {};
}

std::string newTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrelmark-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::filesystem::temp_directory_path().string();
    return pattern;
}

int runHeadless(const AppOptions& o) {
    std::ifstream file;
    if (!o.script.empty()) {
        file.open(o.script);
        if (!file) {
            std::cerr << "kestrelmark: cannot read the script " << o.script << "\n";
            return 2;
        }
    }
    std::istream& script = o.script.empty() ? std::cin : file;

    engine::Runtime* runtimePtr = nullptr;
    sim::EventLog log([&] { return runtimePtr ? runtimePtr->now() : 0.0; });
    log.setOutput(&std::cout);
    log.setKeep(false);
    sim::SimPlatform sim(log);
    platform::LocalDate date = today();
    if (!o.date.empty()) parseDate(o.date, date);
    sim.device.setDate(date);
    sim.device.setScreenSize({o.width, o.height});
    std::string cache = o.cache.empty() ? newTemporaryFolder() : o.cache;
    sim.device.setCachePath(cache);
    sim.android.setCacheRoot(cache);
    sim.device.setIsDevice(o.device);
    sim.device.setPngEncoder(desktop::encodePng);

    std::unique_ptr<engine::SettingsStore> store;
    if (o.store.empty()) {
        store = std::make_unique<engine::MemoryStore>();
    } else {
        auto opened = desktop::SqliteStore::open(o.store, [&](const std::string& line) { sim.device.log(line); });
        if (!opened) {
            std::cerr << "kestrelmark: " << opened.error().message << "\n";
            return 2;
        }
        store = std::move(opened.value());
    }

    // Drawing goes to an offscreen picture, with the renderer of the desktop window, so that
    // scripts can read the screen back. Without a font the script still runs, undrawn.
    auto fonts = desktop::FontLibrary::open();
    std::unique_ptr<desktop::SdlRenderer> renderer;
    if (!fonts) {
        std::cerr << "kestrelmark: " << fonts.error().message << "; nothing is drawn\n";
    } else {
        auto made = desktop::SdlRenderer::offscreen({o.width, o.height}, *fonts.value());
        if (made) renderer = std::move(made.value());
        else std::cerr << "kestrelmark: " << made.error().message << "; nothing is drawn\n";
    }

    engine::ComponentRegistry registry;
    app::registerAppComponents(registry);
    engine::Runtime runtime(*store, sim.bundle(), registry, {o.scenes.empty() ? KESTRELMARK_SCENES_DIR : o.scenes});
    runtimePtr = &runtime;
    runtime.setRenderer(renderer.get());
    sim::SceneEvents observer(log);
    runtime.setObserver(&observer);

    sim::ScriptDriver driver(runtime, sim, log, o.frameMs * 1000);
    driver.setPngWriter(desktop::savePng);

    engine::Status loaded = runtime.loadScene(o.scene.empty() ? "Splash" : o.scene);
    if (!loaded.ok()) {
        log.error(loaded.error().message, 0);
        return 1;
    }
    driver.run(script);
    // The output ends with the script; what the app releases as it shuts down is not news.
    log.setOutput(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    AppOptions options;
    std::string error = parseOptions(argc, argv, options);
    if (!error.empty()) {
        std::cerr << "kestrelmark: " << error << "\n\n" << usage;
        return 2;
    }
    if (options.help) {
        std::cout << usage;
        return 0;
    }
    if (options.scenes.empty()) options.scenes = KESTRELMARK_SCENES_DIR;
    return options.headless ? runHeadless(options) : desktop::runDesktop(options);
}
