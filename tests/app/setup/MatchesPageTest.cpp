// The MATCHES page of the setup scene and the result view it opens, on an archive laid out
// by the test.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/MatchArchive.h"
#include "tests/support/CaseNames.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

// Match n of the archive: "P<n>" beat "Q<n>" 1 - 0 on the n-th of December.
app::ArchivedMatch match(int n) {
    app::ArchivedMatch m;
    m.date = (n < 10 ? "0" : "") + std::to_string(n) + "-12-2026";
    m.time = "10:00:00";
    m.type = "singles";
    m.setCount = 1;
    m.points = 11;
    m.sides = {{{"P" + std::to_string(n), std::nullopt, 1}, {"Q" + std::to_string(n), std::nullopt, 0}}};
    m.sets = {{1, {11, n}, 65, "00 : 01 : 05", {" 1 2", " - -"}}};
    m.toss = app::MatchSnapshot::Toss{app::Side::Two, "court"};
    m.winner = app::Side::One;
    m.result = "P" + std::to_string(n) + " has own the match.";
    return m;
}

class MatchesPageTest : public ::testing::Test {
protected:
    // The archive holds matches 1 to `count`, match `count` the newest.
    void archive(int count) {
        for (int n = 1; n <= count; ++n) lasting.add(app::archiveShelf, app::toJson(match(n)));
    }
    void openMatches() {
        world.open("MainMenu");
        run("tap openMatches\nwait 0.5\n");
    }
    void run(const std::string& lines) { world.run(lines); }
    // The rows shown, top to bottom.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int i = 1; i <= 5; ++i)
            if (world.visible("openMatch" + std::to_string(i)))
                out.push_back(world.text("openMatch" + std::to_string(i)));
        return out;
    }
    static std::string row(int n) {
        return app::dateAndTime(match(n)) + "    " + app::matchBetween(match(n));
    }

    platform::MemoryLastingStore lasting;
    World world{KESTRELMARK_SCENES_DIR, 10'000, &lasting};
};

TEST_F(MatchesPageTest, AnEmptyArchiveSaysSo) {
    openMatches();
    EXPECT_FALSE(world.visible("nameScreen"));
    EXPECT_TRUE(world.visible("matchesScreen"));
    EXPECT_EQ(world.text("matchesHint"), "No match has been played to its end yet.");
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(world.visible("shareMatches"));
    EXPECT_FALSE(world.visible("olderMatches"));
}

TEST_F(MatchesPageTest, NewestFirstFiveAPage) {
    archive(7);
    openMatches();
    EXPECT_EQ(rows(), (std::vector<std::string>{row(7), row(6), row(5), row(4), row(3)}));
    EXPECT_EQ(world.text("matchesPageText"), "1 - 5 of 7");
    EXPECT_FALSE(world.visible("newerMatches"));
    run("tap olderMatches\nwait 0.5\n");
    EXPECT_EQ(rows(), (std::vector<std::string>{row(2), row(1)}));
    EXPECT_EQ(world.text("matchesPageText"), "6 - 7 of 7");
    EXPECT_FALSE(world.visible("olderMatches"));
    run("tap newerMatches\nwait 0.5\n");
    EXPECT_EQ(rows().front(), row(7));
}

TEST_F(MatchesPageTest, AMatchIsDeletedOnlyOnceConfirmed) {
    archive(6);
    openMatches();
    run("tap olderMatches\nwait 0.5\ntap deleteMatch1\nwait 0.5\n");
    ASSERT_TRUE(world.visible("deleteConfirmation"));
    EXPECT_EQ(world.text("deleteConfirmationText"),
              "Delete the match\nP1 v/s Q1  1 - 0\nof 01-12-2026 10:00?");
    run("tap cancelDelete\nwait 0.5\n");
    EXPECT_FALSE(world.visible("deleteConfirmation"));
    EXPECT_EQ(lasting.entries(app::archiveShelf).size(), 6u);

    run("tap deleteMatch1\nwait 0.5\ntap confirmDelete\nwait 0.5\n");
    EXPECT_FALSE(lasting.find(app::archiveShelf, 1)) << "the match on the row, not the row's place";
    EXPECT_EQ(rows(), (std::vector<std::string>{row(6), row(5), row(4), row(3), row(2)}))
        << "the emptied page gives way to the one before";
    EXPECT_FALSE(world.visible("olderMatches"));
}

TEST_F(MatchesPageTest, TheBackKeyGoesBackToTheFirstPageOnce) {
    archive(1);
    openMatches();
    run("tap deleteMatch1\nwait 0.5\nkey back down\nframes 1\n");
    EXPECT_TRUE(world.visible("nameScreen"));
    EXPECT_FALSE(world.visible("matchesScreen"));
    EXPECT_FALSE(world.visible("deleteConfirmation"));
    run("wait 0.9\n");
    EXPECT_FALSE(world.visible("confirmationScreen")) << "the key held down counts once a second";
    run("wait 0.2\nkey back up\n");
    EXPECT_TRUE(world.visible("confirmationScreen"))
        << "then the first page's own rule: the quit confirmation";
    EXPECT_EQ(lasting.entries(app::archiveShelf).size(), 1u);
}

TEST_F(MatchesPageTest, ShareSendsTheArchiveAsACsvFile) {
    archive(2);
    std::string cache = ::testing::TempDir() + "kestrelmark-matches-share";
    std::filesystem::create_directories(cache);
    world.sim.device.setCachePath(cache);
    openMatches();
    run("tap shareMatches\nwait 0.5\n");
    auto shares = world.log.events("share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["path"], cache + "/matches.csv");
    EXPECT_EQ(testing_support::readFile(cache + "/matches.csv"),
              app::exportMatches(app::archivedMatches(lasting), app::ExportFormat::Csv));
    std::filesystem::remove_all(cache);
}

TEST_F(MatchesPageTest, ARowOpensItsMatchReadOnlyAndBackComesToThePage) {
    archive(3);
    world.store.setString("Team1Name", "a match in the record");
    openMatches();
    run("tap openMatch2\nwait 0.5\n");
    ASSERT_EQ(world.log.events("scene").back()["name"], "MatchResult");
    EXPECT_EQ(world.text("matchBetween"), "P2 v/s Q2  1 - 0");
    EXPECT_EQ(world.text("matchSingleOrDouble"), "Single Match");
    EXPECT_EQ(world.text("finalResultScreen"), "1 Set of 11 points.");
    EXPECT_EQ(world.text("setAndDate"), "02-12-2026 10:00");
    EXPECT_EQ(world.text("finalResult"), "P2 has own the match.");
    EXPECT_EQ(world.text("tossOwnBy"), "Q2 had own the toss and selected the court.");
    EXPECT_TRUE(world.visible("set1"));
    EXPECT_FALSE(world.visible("set2"));
    EXPECT_EQ(world.text("scoreShare1"), "11 : 2");
    EXPECT_EQ(world.text("TimeDisplaySet1"), "00 : 01 : 05");
    EXPECT_EQ(world.text("finalSet1AScore"), " 1 2");
    EXPECT_EQ(world.el("flowChart1").childCount(), 3u) << "the middle line and a bar for each of P2's leads";
    EXPECT_EQ(world.text("flowLegend1"), "\u25b2 P2") << "the archived names, not the record's";
    EXPECT_EQ(world.text("flowLegend2"), "\u25bc Q2");

    run("tap shareMatch\nwait 0.3\nframes 1\n");
    EXPECT_EQ(world.log.events("share").size(), 1u)
        << "the screen shared as the final result screen shares it";
    EXPECT_FALSE(world.visible("closeMatch"));
    run("share close\nwait 0.2\n");
    EXPECT_TRUE(world.visible("closeMatch"));

    run("key back\nwait 0.5\n");
    ASSERT_EQ(world.log.events("scene").back()["name"], "MainMenu");
    EXPECT_TRUE(world.visible("matchesScreen")) << "back at the page it was opened from";
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(world.s("Team1Name"), "a match in the record") << "the record is never touched";
}

TEST_F(MatchesPageTest, AMatchThatCannotBeShownSaysWhy) {
    archive(1);
    openMatches();
    lasting.put(app::archiveShelf, 1, R"({"date": "01-12-2026"})");  // spoilt after the page read it
    run("tap openMatch1\nwait 0.5\n");
    EXPECT_EQ(world.text("finalResult"), "This match cannot be shown: its time is not a text.");
    EXPECT_FALSE(world.visible("shareMatch"));
    EXPECT_TRUE(world.visible("closeMatch"));
}

// ---- Buttons of one page tapped together ----

// Two buttons of one page in one frame (two fingers, or a palm): the first one tapped changes
// the page, the other only clicks, so the scene never shows two pages at once, never opens a
// match from a page that the other tap turned, and answers a question once.
struct TogetherCase {
    const char* name;
    std::string before;              // the lines that bring the page up, past the first page
    std::vector<const char*> taps;   // in one frame
    const char* scene;               // where the taps lead
    std::vector<const char*> shown;  // the layers shown then (MainMenu)
    std::vector<int> rows = {};      // the archive's matches the rows show (MainMenu)
    const char* viewing = "";        // the match the result view shows (MatchResult)
    bool resume = false;             // a match to resume is offered
};

class PageButtonsTogether : public MatchesPageTest, public ::testing::WithParamInterface<TogetherCase> {};

TEST_P(PageButtonsTogether, TheFirstOneTappedActsAlone) {
    const TogetherCase& c = GetParam();
    archive(7);
    if (c.resume) {
        app::MatchSnapshot::Record record = {
            {"match", std::int64_t{1}},        {"Set", std::int64_t{3}},
            {"noOfPoints", std::int64_t{11}},  {"CurrentSet", std::int64_t{1}},
            {"Team1Name", std::string("ANN")}, {"Team2Name", std::string("BOB")}};
        lasting.put(app::resumeShelf, app::resumeId, app::toJson(app::snapshotOf(record, {})));
    }
    world.open("MainMenu");
    run(c.before);
    ASSERT_TRUE(world.errors().empty()) << world.errors().front().dump();
    std::string taps;
    for (const char* t : c.taps) taps += std::string("tap ") + t + "\n";
    run(taps + "wait 0.6\n");
    EXPECT_TRUE(world.errors().empty()) << world.errors().front().dump();
    EXPECT_FALSE(world.sim.device.quitRequested());
    EXPECT_TRUE(world.log.events("share").empty());
    ASSERT_EQ(world.runtime->scene()->name(), c.scene);
    if (std::string(c.scene) == "MatchResult") {
        EXPECT_EQ(world.text("matchBetween"), c.viewing);
    }
    if (std::string(c.scene) != "MainMenu") return;
    for (const char* layer :
         {"nameScreen", "matchScreen", "matchesScreen", "confirmationScreen", "deleteConfirmation"}) {
        bool expected = std::find_if(c.shown.begin(), c.shown.end(),
                                     [&](const char* s) { return std::string(s) == layer; }) != c.shown.end();
        EXPECT_EQ(world.visible(layer), expected) << layer;
    }
    std::vector<std::string> want;
    for (int n : c.rows) want.push_back(row(n));
    if (world.visible("matchesScreen")) {
        EXPECT_EQ(rows(), want);
    }
}

const std::string atMatches = "tap openMatches\nwait 0.5\n";

INSTANTIATE_TEST_SUITE_P(
    Taps, PageButtonsTogether,
    ::testing::Values(
        TogetherCase{"ReadyThenMatches", "", {"OnReadyClick", "openMatches"}, "MainMenu", {"matchScreen"}},
        TogetherCase{"MatchesThenReady",
                     "",
                     {"openMatches", "OnReadyClick"},
                     "MainMenu",
                     {"matchesScreen"},
                     {7, 6, 5, 4, 3}},
        TogetherCase{"ResumeThenReady", "", {"resumeMatch", "OnReadyClick"}, "GamePlay", {}, {}, "", true},
        TogetherCase{"ReadyThenResume",
                     "",
                     {"OnReadyClick", "resumeMatch"},
                     "MainMenu",
                     {"matchScreen"},
                     {},
                     "",
                     true},
        TogetherCase{"QuitNoThenYes",
                     "key back\n",
                     {"confirmationNoClick", "confirmationYesClick"},
                     "MainMenu",
                     {"nameScreen"}},
        TogetherCase{"OlderThenARow",
                     atMatches,
                     {"olderMatches", "openMatch1"},
                     "MainMenu",
                     {"matchesScreen"},
                     {2, 1}},
        TogetherCase{"ARowThenOlder",
                     atMatches,
                     {"openMatch1", "olderMatches"},
                     "MatchResult",
                     {},
                     {},
                     "P7 v/s Q7  1 - 0"},
        TogetherCase{"ARowThenBack",
                     atMatches,
                     {"openMatch2", "closeMatches"},
                     "MatchResult",
                     {},
                     {},
                     "P6 v/s Q6  1 - 0"},
        TogetherCase{"DeleteThenARow",
                     atMatches,
                     {"deleteMatch1", "openMatch2"},
                     "MainMenu",
                     {"matchesScreen", "deleteConfirmation"},
                     {7, 6, 5, 4, 3}},
        TogetherCase{"BackThenShareOnTheResultView",
                     atMatches + "tap openMatch1\nwait 0.5\n",
                     {"closeMatch", "shareMatch"},
                     "MainMenu",
                     {"matchesScreen"},
                     {7, 6, 5, 4, 3}}),
    [](const ::testing::TestParamInfo<TogetherCase>& info) {
        return testing_support::caseName(info.param.name);
    });

}  // namespace
