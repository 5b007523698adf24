// Desktop renderer benchmarks, offscreen, each frame measured side by side with a whole
// drawing of the same state (the second argument: 0 draws the damage only, 1 the whole
// screen): a frame in which the set clock's second changes, the frame in which a point
// lands, and a clock second under a shown advert; at 1280 x 720 and 2560 x 1440. And the
// per-frame cost of a scoreboard that changes nothing.

#include <benchmark/benchmark.h>

#include "app/AppComponents.h"
#include "app/MatchRecord.h"
#include "backends/desktop/FontLibrary.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/shared/HouseAdvertSdk.h"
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
        renderer->addOverlay(&ads);
        app::registerAppComponents(registry);
        app::record::reset(store);
        store.setInt("match", 1);
        store.setString("Team1Name", "ZOË");
        store.setString("Team2Name", "BOB");
        store.setInt("Originalserve", 1);
        store.setInt("TeamAScore", 7);
        store.setInt("TeamBScore", 5);
        runtime = std::make_unique<engine::Runtime>(store, platform.bundle(), registry,
                                                    engine::SceneSource{KESTRELMARK_SCENES_DIR});
        runtime->setRenderer(renderer.get());
        if (!runtime->loadScene("GamePlay").ok())
            runtime.reset();
        else
            runtime->runFrame(10'000);
    }
    bool ready() const { return runtime != nullptr; }

    // The house advert over the board, as the desktop shows it.
    void showAdvert() {
        auto advert = ads.createInterstitial("bench");
        ads.load(advert);
        ads.poll(shared::HouseAdvertSdk::loadSeconds);
        ads.show(advert);
        runtime->damageWhole();
        runtime->runFrame(10'000);
    }

    // Taps the button; the point lands 0.3 s later.
    void tap(const char* name) { runtime->tap(runtime->find(name)->worldRect().centre()); }

    sim::EventLog log;
    sim::SimPlatform platform;
    engine::MemoryStore store;
    engine::ComponentRegistry registry;
    shared::HouseAdvertSdk ads;
    std::unique_ptr<desktop::FontLibrary> fonts;
    std::unique_ptr<desktop::SdlRenderer> renderer;
    std::unique_ptr<engine::Runtime> runtime;
};

constexpr std::int64_t secondUs = 1'000'000;
constexpr std::int64_t pointWaitUs = 300'000;

void counters(benchmark::State& state, const Scoreboard& board) {
    state.counters["pictures"] = static_cast<double>(board.renderer->drawCount());
    state.counters["whole"] = static_cast<double>(board.renderer->wholeDrawCount());
}

// Each iteration is the frame one second on: the clock's seconds label changes.
void BM_ClockSecondFrame(benchmark::State& state) {
    Scoreboard board({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    if (!board.ready()) return state.SkipWithError("the scoreboard did not open");
    const bool whole = state.range(2) != 0;
    for (auto _ : state) {
        if (whole) board.runtime->damageWhole();
        board.runtime->runFrame(secondUs);
    }
    counters(state, board);
}

// Each iteration is the frame in which a point lands: a point for side 1, then the same
// point taken back, in turn (the score, the history, the service and the minus button change).
void BM_PointTapFrame(benchmark::State& state) {
    Scoreboard board({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    if (!board.ready()) return state.SkipWithError("the scoreboard did not open");
    const bool whole = state.range(2) != 0;
    bool add = true;
    for (auto _ : state) {
        state.PauseTiming();
        board.tap(add ? "team1Add" : "team1Minus");
        add = !add;
        board.runtime->runFrame(pointWaitUs - 10'000);
        if (whole) board.runtime->damageWhole();
        state.ResumeTiming();
        board.runtime->runFrame(10'000);
    }
    counters(state, board);
}

// A clock second while the advert covers the board.
void BM_AdvertFrame(benchmark::State& state) {
    Scoreboard board({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    if (!board.ready()) return state.SkipWithError("the scoreboard did not open");
    board.showAdvert();
    const bool whole = state.range(2) != 0;
    for (auto _ : state) {
        if (whole) board.runtime->damageWhole();
        board.runtime->runFrame(secondUs);
    }
    counters(state, board);
}

void sizesAndDrawings(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "whole"});
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2560, 1440}})
        for (int whole : {0, 1}) b->Args({w, h, whole});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ClockSecondFrame)->Apply(sizesAndDrawings);
BENCHMARK(BM_PointTapFrame)->Apply(sizesAndDrawings);
BENCHMARK(BM_AdvertFrame)->Apply(sizesAndDrawings);

void BM_ScoreboardFrameThatDrawsNothing(benchmark::State& state) {
    Scoreboard board({1280, 720});
    if (!board.ready()) return state.SkipWithError("the scoreboard did not open");
    // Frames of 1 µs: the set clock's label does not change between them.
    for (auto _ : state) board.runtime->runFrame(1);
}
BENCHMARK(BM_ScoreboardFrameThatDrawsNothing)->Unit(benchmark::kMicrosecond);

}  // namespace
