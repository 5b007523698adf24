// Engine benchmarks: one frame of a busy scene, and one frame's store commit to SQLite.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "backends/desktop/SqliteStore.h"
#include "backends/sim/SimPlatform.h"
#include "engine/Component.h"
#include "engine/Runtime.h"

namespace {

// Keeps one step waiting far in the future, and does a little work every frame.
class Waiter final : public engine::Component {
public:
    void onEnable() override { start(idle()); }
    void update(double dt) override { clock_ += dt; }

private:
    // At the 16,667 µs frames run below, a million seconds is about 60 million frames, so the step
    // stays pending and each frame is measured with it still waiting.
    engine::Step idle() { co_await engine::seconds(1e6); }
    double clock_ = 0;
};

// 200 elements: 20 rows of a panel holding a button, four labels, an image and three
// objects, the objects of the first 20 rows' first object carrying a waiting step.
std::string busyScene() {
    std::string rows;
    for (int r = 0; r < 20; ++r) {
        // Rows are stacked 36 units apart: row 19 starts at 684 and ends at 720, exactly filling
        // the root panel's height.
        std::string y = std::to_string(r * 36);
        rows +=
            std::string(r ? "," : "") + R"({"kind":"panel","name":"row)" + std::to_string(r) +
            R"(","rect":[0,)" + y + R"(,1280,36],"children":[)" +
            R"({"kind":"button","rect":[0,0,100,36],"text":"B"},)" +
            R"({"kind":"label","rect":[100,0,100,36],"text":"1"},{"kind":"label","rect":[200,0,100,36],"text":"2"},)" +
            R"({"kind":"label","rect":[300,0,100,36],"text":"3"},{"kind":"label","rect":[400,0,100,36],"text":"4"},)" +
            R"({"kind":"image","rect":[500,0,36,36]},)" +
            R"({"kind":"object","components":[{"type":"Waiter"}]},{"kind":"object"},{"kind":"object"}]})";
    }
    return R"({"root":{"kind":"panel","name":"bench","rect":[0,0,1280,720],"children":[)" + rows + "]}}";
}

void BM_FrameOf200ElementsWith20WaitingSteps(benchmark::State& state) {
    sim::EventLog log([] { return 0.0; });
    log.setKeep(false);
    sim::SimPlatform platform(log);
    engine::MemoryStore store;
    engine::ComponentRegistry registry;
    // The name has to match the "type" that busyScene() writes, and be registered before the scene
    // is loaded.
    registry.add<Waiter>("Waiter");
    engine::Runtime runtime(store, platform.bundle(), registry, {"."});
    if (!runtime.loadSceneFromText("Bench", busyScene(), "Bench.json").ok()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (auto _ : state) runtime.runFrame(16'667);
    // Each row is a panel with nine children, so 20 rows make 200 elements, and the root panel is
    // one more.
    state.counters["elements"] = 201;
}
BENCHMARK(BM_FrameOf200ElementsWith20WaitingSteps);

void BM_SqliteCommitOf10Keys(benchmark::State& state) {
    // The process id in the name keeps benchmark runs going on at the same time from sharing a
    // database file.
    std::string path =
        (std::filesystem::temp_directory_path() / ("kestrelmark-bench-" + std::to_string(getpid()) + ".db"))
            .string();
    auto opened = desktop::SqliteStore::open(path, nullptr);
    if (!opened.ok()) {
        state.SkipWithError(opened.error().message.c_str());
        return;
    }
    auto& store = *opened.value();
    std::int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        // Eight integer keys and the two texts below make the ten. The integers differ in every
        // iteration and Set31 cycles through ten texts, while the last text is the same each time.
        for (int k = 0; k < 8; ++k) store.setInt("key" + std::to_string(k), frame);
        store.setString("Set31", "11 : " + std::to_string(frame % 10));
        store.setString("finalSet1ADisplayScore", " 1 2 - 3");
        if (!store.commit().ok()) state.SkipWithError("commit failed");
    }
    // The store is destroyed before its files are removed; the reference taken above dangles from
    // here on.
    opened.value().reset();
    // The empty suffix is the database itself, the other two are SQLite's write-ahead log and its
    // shared memory file. A file that does not exist makes remove return false, not throw.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}
BENCHMARK(BM_SqliteCommitOf10Keys)->Unit(benchmark::kMicrosecond);

}  // namespace
