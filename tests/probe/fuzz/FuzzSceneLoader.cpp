// libFuzzer target: any bytes as a scene file. A file that loads is run as the app would run
// it: its components awake and are enabled, every button the file shows is tapped, and a few
// frames pass (the app's components bind to whatever the file names). A file that does not
// load must say why, naming the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Element.h"
#include "tests/probe/Session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    probe::Session session(probe::Drawing::Off, "");
    engine::Runtime& runtime = session.runtime();
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Status loaded = runtime.loadSceneFromText("Fuzzed", text, "Fuzzed.json");
    if (!loaded.ok()) {
        if (loaded.error().message.find("Fuzzed.json") == std::string::npos) std::abort();
        return 0;
    }
    std::vector<engine::Point> taps;
    runtime.scene()->root().walk([&](const engine::Element& e) {
        if (taps.size() < 32 && e.visible() && e.kind() == engine::ElementKind::Button)
            taps.push_back(e.worldRect().centre());
    });
    for (engine::Point p : taps) {
        runtime.tap(p);
        runtime.runFrame(10'000);
    }
    for (int i = 0; i < 60; ++i) runtime.runFrame(10'000);
    return 0;
}
