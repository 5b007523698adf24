// The desktop's audio on SDL's dummy driver: how long opening it holds the main thread (the
// clips are synthesised on threads of their own), against synthesising the four clips in
// turn, which is what opening it used to cost the first frame's successor.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "backends/desktop/DesktopAudio.h"
#include "backends/shared/ClipSynthesiser.h"

namespace {

void BM_OpenTheAudio(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        auto audio = std::make_unique<desktop::DesktopAudio>(nullptr);
        if (!audio->open()) return state.SkipWithError("no audio device");
        audio->play("music", platform::Loop::Yes);
        state.PauseTiming();
        audio.reset();  // waits for the synthesisers
        state.ResumeTiming();
    }
}
// A fixed count: each iteration also waits, untimed, for the clips to be made.
BENCHMARK(BM_OpenTheAudio)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SynthesiseEveryClip(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& name : shared::clipNames())
            benchmark::DoNotOptimize(shared::synthesiseClip(name, 44100));
}
BENCHMARK(BM_SynthesiseEveryClip)->Unit(benchmark::kMillisecond);

}  // namespace
