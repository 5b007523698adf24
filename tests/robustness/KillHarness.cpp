#include "tests/robustness/KillHarness.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "backends/desktop/SqliteStore.h"

namespace robustness {

using desktop_testing::readFile;

namespace {

// "FRAME DIGEST", as the store writes it.
std::optional<Commit> parseCommit(const std::string& line) {
    std::istringstream in(line);
    Commit c;
    if (!(in >> c.frame >> c.digest) || c.digest.size() != 16) return std::nullopt;
    return c;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The highest frame whose commit the report shows landed, read on from where the last look
// ended: a look costs what was added since, not the whole report (which grows by a line a
// frame).
class ReportFollower {
public:
    explicit ReportFollower(fs::path file) : file_(std::move(file)) {}

    bool reached(std::int64_t frame) {
        std::ifstream in(file_, std::ios::binary);
        if (in) {
            in.seekg(static_cast<std::streamoff>(read_));
            std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            read_ += added.size();
            tail_ += added;
        }
        // A whole line is a commit that landed; the last one, perhaps still under way, is kept.
        for (std::size_t end; (end = tail_.find('\n')) != std::string::npos; tail_.erase(0, end + 1))
            if (auto c = parseCommit(tail_.substr(0, end))) highest_ = std::max(highest_, c->frame);
        return highest_ >= frame;
    }

private:
    fs::path file_;
    std::size_t read_ = 0;
    std::string tail_;
    std::int64_t highest_ = -1;
};

}  // namespace

CommitReport readCommitReport(const fs::path& file) {
    CommitReport report;
    std::string text = readFile(file);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::optional<Commit> c =
            parseCommit(text.substr(start, end == std::string::npos ? end : end - start));
        if (c && end != std::string::npos)
            report.landed.push_back(*c);
        else if (c)
            report.underWay = c;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return report;
}

std::vector<KillMoment> randomMoments(unsigned seed, int count, double span) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0, span);
    std::vector<KillMoment> moments;
    for (int i = 0; i < count; ++i) moments.push_back(KillMoment::after(within(random)));
    return moments;
}

Launch headlessDriver(const fs::path& script, std::vector<std::string> options) {
    Launch l{{KESTRELMARK_BINARY, "--headless", "--script", script.string()}, {}};
    l.argv.insert(l.argv.end(), options.begin(), options.end());
    return l;
}

Launch desktopApp(const std::string& display, const fs::path& home, std::vector<std::string> options) {
    Launch l{{KESTRELMARK_BINARY},
             {{"DISPLAY", display},
              {"XDG_DATA_HOME", (home / "data").string()},
              {"XDG_CACHE_HOME", (home / "cache").string()},
              {"XDG_STATE_HOME", (home / "state").string()},
              // Not named: the app takes SDL's software renderer itself where there is no graphics
              // device (a named driver, even "software", would send it down the OpenGL path).
              {"SDL_RENDER_DRIVER", std::nullopt},
              {"SDL_AUDIODRIVER", "dummy"},
              {"SDL_VIDEODRIVER", std::nullopt},
              {"WAYLAND_DISPLAY", std::nullopt}}};
    l.argv.insert(l.argv.end(), options.begin(), options.end());
    return l;
}

KillHarness::KillHarness(fs::path folder) : folder_(std::move(folder)), store_(folder_ / "settings.db") {
    fs::create_directories(folder_);
}

std::optional<std::string> KillHarness::storeDigest(std::string* problem) const {
    if (!fs::exists(store_)) return engine::MemoryStore().digest();
    // A copy of the file and its log, as a new start would find them; opening the store
    // itself would fold the log in and tidy up what the kill left.
    fs::path copy = folder_ / "check";
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(store_.string() + suffix))
            fs::copy_file(store_.string() + suffix, copy / ("settings.db" + std::string(suffix)));
    std::optional<std::string> digest;
    {
        std::vector<std::string> logged;
        auto opened = desktop::SqliteStore::open((copy / "settings.db").string(),
                                                 [&](const std::string& line) { logged.push_back(line); });
        if (!opened.ok()) {
            if (problem) *problem = "the store does not open: " + opened.error().message;
        } else if (!logged.empty()) {
            if (problem) *problem = "the store opens only with: " + logged.front();
        } else {
            digest = opened.value()->digest();
        }
    }
    fs::remove_all(copy);
    return digest;
}

std::vector<std::string> KillHarness::onTheStore(const Launch& launch) const {
    std::vector<std::string> argv = launch.argv;
    // The cache too stays inside the folder, so that runs leave nothing behind.
    fs::create_directories(folder_ / "cache");
    argv.insert(argv.end(), {"--store", store_.string(), "--cache", (folder_ / "cache").string()});
    return argv;
}

KilledRun KillHarness::run(const Launch& launch, const KillMoment& moment, const std::function<void()>& up,
                           double limitSeconds, const std::function<void()>& atMoment) {
    KilledRun result;
    std::string problem;
    result.before = storeDigest(&problem).value_or("(" + problem + ")");
    fs::path report = folder_ / ("commits-" + std::to_string(++runs_) + ".txt");
    fs::remove(report);

    std::vector<std::string> argv = onTheStore(launch);
    desktop_testing::Environment env = launch.env;
    env["KESTRELMARK_COMMIT_REPORT"] = report.string();
    // The app stops itself once the frame's commit has landed: the kill lands exactly there.
    if (moment.frame) env["KESTRELMARK_COMMIT_STOP_AT"] = std::to_string(*moment.frame);
    auto started = std::chrono::steady_clock::now();
    desktop_testing::Process app(argv, env, folder_);
    if (!app.started()) {
        result.err = "the app did not start";
        return result;
    }
    if (up) up();
    auto since = std::chrono::steady_clock::now();
    ReportFollower follower(report);
    while (true) {
        if (auto code = app.wait(0)) {
            result.exitCode = code;
            break;
        }
        bool due = moment.frame ? follower.reached(*moment.frame) : secondsSince(since) >= moment.seconds;
        if (due || secondsSince(since) >= limitSeconds) {
            if (due && atMoment) atMoment();
            kill(app.pid(), SIGKILL);
            result.killed = true;
            break;
        }
        // Fine enough to land inside a commit: the driver commits every few milliseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    app.wait(5);
    result.seconds = secondsSince(started);
    result.report = readCommitReport(report);
    result.out = app.out();
    result.err = app.err();
    return result;
}

::testing::AssertionResult KillHarness::holdsAReportedCommit(const KilledRun& run) const {
    std::string problem;
    std::optional<std::string> digest = storeDigest(&problem);
    if (!digest) return ::testing::AssertionFailure() << problem;
    const std::string& last = run.report.landed.empty() ? run.before : run.report.landed.back().digest;
    if (*digest == last || (run.report.underWay && *digest == run.report.underWay->digest))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the store holds " << *digest << ", but the last commit reported was ";
    if (run.report.landed.empty())
        failure << "none (the store before the run: " << run.before << ")";
    else
        failure << "frame " << run.report.landed.back().frame << " (" << last << ")";
    if (run.report.underWay)
        failure << " and the one under way frame " << run.report.underWay->frame << " ("
                << run.report.underWay->digest << ")";
    return failure << "; the app said:\n" << run.err;
}

}  // namespace robustness
