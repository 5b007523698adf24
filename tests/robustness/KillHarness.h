#pragma once

// Runs the app (the headless driver or the desktop window) on a settings store, kills it with
// SIGKILL at a chosen frame or at a random moment, and checks that the store then opens as the
// app last reported committing it, or as the commit that was under way when it died.
//
// The app reports its commits when KESTRELMARK_COMMIT_REPORT names a file (SqliteStore.h):
// each commit appends "FRAME DIGEST" before it starts and the line's end once it has landed,
// so a complete line is a commit that landed and a last line without an end is the one under
// way. The harness gives every run a new report; the store stays from run to run, as the kill
// left it, so a test may start the app again on it (a resume after a kill), or start a second
// writer on it while the first still holds it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/DesktopProcess.h"

namespace robustness {

namespace fs = std::filesystem;

struct Commit {
    std::int64_t frame = 0;
    std::string digest;  // SettingsStore::digest() of the whole store as committed
};

struct CommitReport {
    std::vector<Commit> landed;
    std::optional<Commit> underWay;
};

CommitReport readCommitReport(const fs::path& file);

// When to kill: once a commit of `frame` or a later one has landed (the app stops itself
// there, KESTRELMARK_COMMIT_STOP_AT, so the kill lands exactly after it), or after `seconds` of
// wall time from the moment the app is up.
struct KillMoment {
    std::optional<std::int64_t> frame;
    double seconds = 0;

    static KillMoment atFrame(std::int64_t frame) { return {frame, 0}; }
    static KillMoment after(double seconds) { return {std::nullopt, seconds}; }
};

// `count` moments spread at random over the first `span` seconds, the same for the same seed.
std::vector<KillMoment> randomMoments(unsigned seed, int count, double span);

// How to start the app, without its store and cache options: the harness adds `--store FILE`
// and `--cache DIR`, both in its folder.
struct Launch {
    std::vector<std::string> argv;
    desktop_testing::Environment env;
};

// The headless driver on a script file; `options` follow (a --scene, a --date, ...).
Launch headlessDriver(const fs::path& script, std::vector<std::string> options = {});
// The desktop app in a window on `display` (an Xvfb, where it draws with SDL's software
// renderer), silent, with its user folders under `home`; `options` follow.
Launch desktopApp(const std::string& display, const fs::path& home, std::vector<std::string> options = {});

struct KilledRun {
    bool killed = false;          // false when the app ended by itself before the moment came
    std::optional<int> exitCode;  // when it ended by itself
    double seconds = 0;           // how long it ran, from start to its end
    std::string before;           // the store's digest before the run
    CommitReport report;
    std::string out;  // its standard output
    std::string err;  // its standard error
};

class KillHarness {
public:
    // The store and the reports live in `folder`.
    explicit KillHarness(fs::path folder);

    const fs::path& store() const { return store_; }

    // Starts the app on the store and kills it at the moment. `up` runs once the app is
    // started and returns when it is up (its window shown, its input under way): the moment's
    // seconds count from then. `atMoment` runs once the moment has come, before the kill,
    // while the app still holds the store (stopped, when the moment is a frame): where a second
    // writer tries it. The app is killed anyway after `limitSeconds`.
    KilledRun run(const Launch& launch, const KillMoment& moment, const std::function<void()>& up = {},
                  double limitSeconds = 20, const std::function<void()>& atMoment = {});

    // The launch's command line on the harness's store and cache, as run() starts it.
    std::vector<std::string> onTheStore(const Launch& launch) const;

    // The store's digest as the app would find it now (read from a copy, so the files stay as
    // they are); nullopt with `problem` set when it does not open as it is, or logs a line.
    std::optional<std::string> storeDigest(std::string* problem = nullptr) const;

    // The store opens as it is, without a line logged, and holds the last commit that the run
    // reported (the store before the run when it reported none) or the one under way.
    ::testing::AssertionResult holdsAReportedCommit(const KilledRun& run) const;

private:
    fs::path folder_, store_;
    int runs_ = 0;
};

}  // namespace robustness
