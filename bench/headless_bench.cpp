// The headless driver on the seven-set match with long deuces (tests/scoreboard/), as the
// headless program runs it: drawing only the pictures that a screenshot or a share reads
// (drawing 1), against the same run with nothing to draw on, as without a font (drawing 0),
// and drawing every frame that changed something, as the driver did before (drawing 2).

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "app/AppComponents.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/sim/ScriptDriver.h"
#include "engine/Runtime.h"

#ifndef KESTRELMARK_SCENES_DIR
#define KESTRELMARK_SCENES_DIR "scenes"
#endif
#ifndef KESTRELMARK_SOURCE_DIR
#define KESTRELMARK_SOURCE_DIR "."
#endif

namespace {

std::string sevenSets() {
    std::ifstream in(std::string(KESTRELMARK_SOURCE_DIR) +
                     "/tests/fixtures/scripts/seven-sets-long-deuces.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_SevenSetScript(benchmark::State& state) {
    static const std::string script = sevenSets();
    static auto fonts = desktop::FontLibrary::open();
    if (script.empty()) return state.SkipWithError("no script");
    if (!fonts) return state.SkipWithError(fonts.error().message.c_str());
    const int drawing = static_cast<int>(state.range(0));
    std::uint64_t pictures = 0;
    for (auto _ : state) {
        sim::EventLog log([] { return 0.0; });
        log.setKeep(false);
        sim::SimPlatform sim(log);
        sim.device.setDate({2026, 12, 22});
        engine::MemoryStore store;
        engine::ComponentRegistry registry;
        app::registerAppComponents(registry);
        engine::Runtime runtime(store, sim.bundle(), registry, {KESTRELMARK_SCENES_DIR});
        std::unique_ptr<desktop::SdlRenderer> renderer;
        if (drawing != 0) {
            auto made = desktop::SdlRenderer::offscreen({1280, 720}, *fonts.value());
            if (!made) return state.SkipWithError(made.error().message.c_str());
            renderer = std::move(made.value());
            runtime.setRenderer(renderer.get());
        }
        if (drawing == 1) runtime.setDrawing(engine::Runtime::Drawing::WhenRead);
        sim::ScriptDriver driver(runtime, sim, log, 10'000);
        if (!runtime.loadScene("GamePlay").ok()) return state.SkipWithError("GamePlay did not load");
        std::istringstream lines(script);
        driver.run(lines);
        if (renderer) pictures = renderer->drawCount();
    }
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_SevenSetScript)->ArgName("drawing")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
