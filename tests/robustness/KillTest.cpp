// The headless driver and the desktop app killed with SIGKILL in the middle of a match: the
// store always opens as it is and holds the last commit the app reported, or the one under way.

#include <gtest/gtest.h>

#include "backends/desktop/SqliteStore.h"
#include "tests/robustness/KillHarness.h"
#include "tests/support/World.h"

namespace {

using namespace robustness;
using desktop_testing::Scratch;

const fs::path matchScript =
    fs::path(KESTRELMARK_SOURCE_DIR) / "tests/fixtures/scripts/best-of-five-doubles.txt";
const std::vector<std::string> matchOptions = {"--scene", "GamePlay", "--date", "2026-12-22"};

class HeadlessKill : public ::testing::TestWithParam<unsigned> {};

TEST_P(HeadlessKill, AtRandomMomentsTheStoreHoldsAReportedCommit) {
    Scratch scratch("kill-headless-" + std::to_string(GetParam()));
    KillHarness harness(scratch.path);
    Launch match = headlessDriver(matchScript, matchOptions);

    // A run to its end: the kills spread over as long as it takes on this machine and build.
    KilledRun whole = harness.run(match, KillMoment::after(100), {}, 100);
    ASSERT_FALSE(whole.killed) << whole.err;
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_GT(whole.report.landed.size(), 100u) << "the match commits after every point";
    EXPECT_FALSE(whole.report.underWay);
    ASSERT_TRUE(harness.holdsAReportedCommit(whole));

    for (const KillMoment& moment : randomMoments(GetParam(), 3, whole.seconds)) {
        KilledRun killed = harness.run(match, moment);
        EXPECT_TRUE(harness.holdsAReportedCommit(killed)) << "killed after " << moment.seconds << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeadlessKill, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

TEST(HeadlessKillAtAFrame, TheNextStartFindsTheStoreAsTheKillLeftIt) {
    Scratch scratch("kill-frame");
    KillHarness harness(scratch.path);
    Launch match = headlessDriver(matchScript, matchOptions);

    KilledRun killed = harness.run(match, KillMoment::atFrame(5000));
    ASSERT_TRUE(killed.killed) << "the match ended before frame 5000";
    ASSERT_FALSE(killed.report.landed.empty());
    std::int64_t reached =
        killed.report.underWay ? killed.report.underWay->frame : killed.report.landed.back().frame;
    EXPECT_GE(reached, 5000);
    EXPECT_LT(reached, 10031) << "killed at once, well before the match's last commit";
    ASSERT_TRUE(harness.holdsAReportedCommit(killed));

    // The store the kill left, write-ahead log and all, is where the next start begins.
    std::optional<std::string> left = harness.storeDigest();
    KilledRun again = harness.run(match, KillMoment::atFrame(100));
    EXPECT_EQ(again.before, left.value_or("?"));
    EXPECT_TRUE(harness.holdsAReportedCommit(again));
}

// Two writers on one store: while the first plays (here stopped right after a commit, its
// lock still held), a second is refused and writes nothing; once the first is killed, the
// kernel has let go of its lock, the store holds the first's last commit, and the second plays
// its match to the end on it, archived under an id of its own.
TEST(TwoWriters, TheSecondIsRefusedWhileTheFirstHoldsTheStoreAndRunsOnceItIsKilled) {
    Scratch scratch("kill-two-writers");
    KillHarness harness(scratch.path);
    Launch match = headlessDriver(matchScript, matchOptions);

    desktop_testing::Finished second;
    KilledRun first = harness.run(match, KillMoment::atFrame(3000), {}, 20, [&] {
        second = desktop_testing::runToEnd(harness.onTheStore(match), {}, scratch.path);
    });
    ASSERT_TRUE(first.killed) << first.err;
    EXPECT_EQ(second.code, 2);
    EXPECT_NE(second.err.find("kestrelmark: the store " + harness.store().string() +
                              " is in use by another copy of the app (process "),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "") << "refused before its first frame";
    EXPECT_TRUE(harness.holdsAReportedCommit(first)) << "the refused writer wrote nothing";

    KilledRun whole = harness.run(match, KillMoment::after(100), {}, 100);
    ASSERT_FALSE(whole.killed) << whole.err;
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(harness.holdsAReportedCommit(whole));
    desktop_testing::Finished exported = desktop_testing::runToEnd(
        {KESTRELMARK_BINARY, "--export", "json", "--store", harness.store().string()}, {}, scratch.path);
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(sim::Json::parse(exported.out, nullptr, false).size(), 1u) << exported.out;
}

// The desktop app on a private X server, scoring from real clicks: each side in turn, so that
// the set stays in its deuce and points keep coming until the kill.
TEST(DesktopKill, MidRallyTheStoreHoldsAReportedCommit) {
    using namespace desktop_testing;
    if (!onPath("Xvfb") || !onPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed to drive the real window (apt-get install xvfb xdotool)";
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.ready()) << "Xvfb did not start";
    Scratch scratch("kill-desktop");
    KillHarness harness(scratch.path / "store");
    {
        // The match as the setup scene leaves it.
        auto opened = desktop::SqliteStore::open(harness.store().string(), nullptr);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        testing_support::World world;
        world.script(
            "store clear\nstore int Set 3\nstore int noOfPoints 11\nstore int CurrentSet 1\nstore int match "
            "1\n"
            "store str Team1Name Ann\nstore str Team2Name Bob\nstore int toss 1\nstore int choiceSelected 1\n"
            "store int Originalserve 1\nstore int serve 1");
        for (auto& [k, v] : world.store.entries()) opened.value()->set(k, v);
        ASSERT_TRUE(opened.value()->commit().ok());
    }
    testing_support::World layout;
    layout.open("GamePlay");
    engine::Point one = layout.el("team1Add").worldRect().centre(),
                  two = layout.el("team2Add").worldRect().centre();

    std::size_t landed = 0;
    // The clicks score about ten points a second.
    for (const KillMoment& moment : randomMoments(20261222, 3, 1.5)) {
        std::unique_ptr<Process> clicks;
        auto up = [&] {
            std::string found =
                xdotool(xvfb.display(), {"search", "--sync", "--name", "^Kestrelmark$"}, scratch.path);
            std::string window = std::to_string(std::strtoul(found.c_str(), nullptr, 10));
            std::vector<std::string> argv = {"xdotool"};
            for (int rally = 0; rally < 60; ++rally)
                for (engine::Point p : {one, two})
                    argv.insert(argv.end(),
                                {"mousemove", "--window", window, std::to_string(static_cast<int>(p.x)),
                                 std::to_string(static_cast<int>(p.y)), "click", "1"});
            clicks = std::make_unique<Process>(argv, Environment{{"DISPLAY", xvfb.display()}}, scratch.path);
        };
        KilledRun killed =
            harness.run(desktopApp(xvfb.display(), scratch.path,
                                   {"--scene", "GamePlay", "--network", "on", "--date", "2026-12-22"}),
                        moment, up);
        clicks.reset();
        ASSERT_TRUE(killed.killed) << "the app ended by itself: " << killed.err;
        EXPECT_TRUE(harness.holdsAReportedCommit(killed))
            << "killed " << moment.seconds << " s after its window showed";
        landed += killed.report.landed.size();
    }
    EXPECT_GT(landed, 0u) << "no click scored a point: the kills fell on a store at rest";
}

}  // namespace
