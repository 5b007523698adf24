// Settings store benchmarks: what opening a store of the app's size costs, and how much of
// that is the quick check of the file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "app/MatchRecord.h"
#include "backends/desktop/SqliteStore.h"

namespace {

// Every key of the match record, as a best-of-seven match with long names leaves them:
// the history keys and set scores as text, the rest as integers.
struct AppSizedStore {
    AppSizedStore() {
        path = (std::filesystem::temp_directory_path() /
                ("kestrelmark-bench-open-" + std::to_string(getpid()) + ".db"))
                   .string();
        auto opened = desktop::SqliteStore::open(path, nullptr);
        if (!opened.ok()) return;
        auto& store = *opened.value();
        for (const std::string& key : app::record::allKeys()) {
            if (key.rfind("finalSet", 0) == 0)
                store.setString(key, " 0 1 1 2 3 3 4 5 6 6 7 8 9 10 10 11");
            else if (key.rfind("Set", 0) == 0 && key.size() > 3)
                store.setString(key, "11 : 9");
            else if (key.find("Name") != std::string::npos)
                store.setString(key, "ANNA-MARIA O'NEILL-SMITH");
            else
                store.setInt(key, 7);
        }
        ready = store.commit().ok();
    }
    ~AppSizedStore() {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
    std::string path;
    bool ready = false;
};

void BM_OpenAStoreOfTheAppsSize(benchmark::State& state) {
    AppSizedStore file;
    if (!file.ready) return state.SkipWithError("the store could not be written");
    for (auto _ : state) {
        auto opened = desktop::SqliteStore::open(file.path, nullptr);
        if (!opened.ok()) return state.SkipWithError(opened.error().message.c_str());
        benchmark::DoNotOptimize(opened.value()->entries().size());
    }
    state.counters["keys"] = static_cast<double>(app::record::allKeys().size());
    state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(file.path));
}
BENCHMARK(BM_OpenAStoreOfTheAppsSize)->Unit(benchmark::kMicrosecond);

void BM_QuickCheckOfAStoreOfTheAppsSize(benchmark::State& state) {
    AppSizedStore file;
    sqlite3* db = nullptr;
    if (!file.ready || sqlite3_open(file.path.c_str(), &db) != SQLITE_OK)
        return state.SkipWithError("no store");
    for (auto _ : state)
        if (sqlite3_exec(db, "PRAGMA quick_check(3)", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
}
BENCHMARK(BM_QuickCheckOfAStoreOfTheAppsSize)->Unit(benchmark::kMicrosecond);

}  // namespace
