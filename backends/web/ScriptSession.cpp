#include "backends/web/ScriptSession.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "app/AppComponents.h"
#include "backends/sim/SceneEvents.h"
#include "backends/sim/ScriptDriver.h"
#include "engine/Runtime.h"

namespace web {

namespace {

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

std::string newTemporaryFolder() {
    std::string pattern = "/tmp/kestrelmark-XXXXXX";
    if (!mkdtemp(pattern.data())) return "/tmp";
    return pattern;
}

}  // namespace

std::string parseScriptOptions(const std::vector<std::string>& args, ScriptOptions& o) {
    // The options that take a value, each with what the value must be.
    const std::map<std::string, std::string> valued = {
        {"--script", "a file"},   {"--scene", "a scene name"}, {"--cache", "a folder"},
        {"--scenes", "a folder"}, {"--date", "YYYY-MM-DD"},   {"--frame", "a whole number of milliseconds from 1 to 10000"},
        {"--size", "WxH, such as 1280x720"},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") continue;
        if (a == "--device") {
            o.device = true;
            continue;
        }
        if (a == "--store") return "--store is not available here: the store is in memory";
        auto known = valued.find(a);
        if (known == valued.end()) return "unknown option " + a;
        if (i + 1 >= args.size()) return a + " needs " + known->second;
        const std::string& v = args[++i];
        char* end = nullptr;
        char x = 0, extra = 0;
        bool good = true;
        if (a == "--script") o.script = v;
        else if (a == "--scene") o.scene = v;
        else if (a == "--cache") o.cache = v;
        else if (a == "--scenes") o.scenes = v;
        else if (a == "--date") good = o.dateGiven = parseDate(v, o.date);
        else if (a == "--frame") {
            o.frameMs = std::strtoll(v.c_str(), &end, 10);
            good = !v.empty() && !*end && o.frameMs > 0 && o.frameMs <= 10000;
        } else if (a == "--size") {
            good = std::sscanf(v.c_str(), "%d%c%d%c", &o.size.width, &x, &o.size.height, &extra) == 3 && x == 'x' &&
                   o.size.width >= 16 && o.size.height >= 16 && o.size.width <= 8192 && o.size.height <= 8192;
        }
        if (!good) return a + " needs " + known->second;
    }
    return {};
}

int runScript(const ScriptOptions& o, std::istream& script, std::ostream& out) {
    engine::Runtime* runtimePtr = nullptr;
    sim::EventLog log([&] { return runtimePtr ? runtimePtr->now() : 0.0; });
    log.setOutput(&out);
    log.setKeep(false);
    sim::SimPlatform sim(log);
    sim.device.setDate(o.dateGiven ? o.date : today());
    sim.device.setScreenSize(o.size);
    std::string cache = o.cache.empty() ? newTemporaryFolder() : o.cache;
    sim.device.setCachePath(cache);
    sim.android.setCacheRoot(cache);
    sim.device.setIsDevice(o.device);

    engine::MemoryStore store;
    engine::ComponentRegistry registry;
    app::registerAppComponents(registry);
    engine::Runtime runtime(store, sim.bundle(), registry, {o.scenes});
    runtimePtr = &runtime;
    sim::SceneEvents observer(log);
    runtime.setObserver(&observer);

    sim::ScriptDriver driver(runtime, sim, log, o.frameMs * 1000);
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

}  // namespace web
