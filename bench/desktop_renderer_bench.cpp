// Desktop renderer benchmarks: drawing the scoreboard offscreen, whole, at two sizes, and
// the per-frame cost of a scoreboard that changes nothing.

#include <benchmark/benchmark.h>

#include "app/AppComponents.h"
#include "app/MatchRecord.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/sim/SimPlatform.h"
#include "engine/Runtime.h"

#ifndef KESTRELMARK_SCENES_DIR
#define KESTRELMARK_SCENES_DIR "scenes"
#endif

namespace {

// A scoreboard mid-set: names, a score, the clock running.
struct Scoreboard {
    explicit Scoreboard(engine::Size size) : log([] { return 0.0; }), platform(log) {
        log.setKeep(false);
        auto opened = desktop::FontLibrary::open();
        if (!opened) return;
        fonts = std::move(opened.value());
        auto made = desktop::SdlRenderer::offscreen(size, *fonts);
        if (!made) return;
        renderer = std::move(made.value());
        app::registerAppComponents(registry);
        record::reset(store);
        store.setInt("match", 1);
        store.setString("Team1Name", "ZOË");
        store.setString("Team2Name", "BOB");
        store.setInt("Originalserve", 1);
        store.setInt("TeamAScore", 7);
        store.setInt("TeamBScore", 5);
        runtime = std::make_unique<engine::Runtime>(store, platform.bundle(), registry,
                                                    engine::SceneSource{KESTRELMARK_SCENES_DIR});
        runtime->setRenderer(renderer.get());
        if (!runtime->loadScene("GamePlay").ok()) runtime.reset();
        else runtime->runFrame(10'000);
    }
    bool ready() const { return runtime != nullptr; }

    sim::EventLog log;
    sim::SimPlatform platform;
    engine::MemoryStore store;
    engine::ComponentRegistry registry;
    std::unique_ptr<desktop::FontLibrary> fonts;
    std::unique_ptr<desktop::SdlRenderer> renderer;
    std::unique_ptr<engine::Runtime> runtime;
};

void BM_DrawTheScoreboard(benchmark::State& state) {
    Scoreboard board({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    if (!board.ready()) return state.SkipWithError("the scoreboard did not open");
    for (auto _ : state) {
        board.runtime->damageWhole();
        board.runtime->runFrame(10'000);
    }
    state.counters["draws"] = static_cast<double>(board.renderer->drawCount());
}
BENCHMARK(BM_DrawTheScoreboard)->Args({1280, 720})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

void BM_ScoreboardFrameThatDrawsNothing(benchmark::State& state) {
    Scoreboard board({1280, 720});
    if (!board.ready()) return state.SkipWithError("the scoreboard did not open");
    // Frames of 1 µs: the set clock's label does not change between them.
    for (auto _ : state) board.runtime->runFrame(1);
}
BENCHMARK(BM_ScoreboardFrameThatDrawsNothing)->Unit(benchmark::kMicrosecond);

}  // namespace
