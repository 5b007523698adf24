// The first page's offer to resume a match, and the resume itself: a run of the app plays
// part of a match and stops; the next run, on the lasting store the first one left, starts
// at the splash (which resets the record, as every start does) and resumes from the offer.

#include <gtest/gtest.h>

#include "app/MatchArchive.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace {

using testing_support::MatchSetup;
using testing_support::readFile;
using testing_support::tapLines;
using testing_support::World;

// A run of the app on a lasting store of its own, and the next run on what it left.
struct AppRun {
    AppRun() = default;
    explicit AppRun(const AppRun& before) {
        for (const auto& [at, value] : before.lasting.contents().entries)
            lasting.put(at.first, at.second, value);
    }

    void script(const std::string& lines) { world.run(lines); }
    // The scoreboard opened on a match, past the splash as every run of the app is.
    void scoreboard(const MatchSetup& m) {
        toTheFirstPage();
        testing_support::writeMatch(world.store, m);
        script("load GamePlay\nframes 1\n");
    }
    void toTheFirstPage() {
        world.open("Splash");
        script("wait 6.2\n");
    }
    std::int64_t clockUs() { return world.el("GamePlay").findComponent<gamePlayManager>()->timeUs(); }
    // The whole dump without the clock's labels, which a resume puts back within a second.
    sim::Json stateButTheClock() {
        sim::Json s = world.state();
        for (const char* label : {"hrLabel", "minLabel", "secLabel"}) s["elements"].erase(label);
        return s;
    }

    platform::MemoryLastingStore lasting;
    World world{KESTRELMARK_SCENES_DIR, 10'000, &lasting};
};

MatchSetup doubles() {
    MatchSetup m;
    m.match = 2;
    m.position1 = 2;
    return m;
}

TEST(ResumeOffer, NothingToResumeNoOffer) {
    AppRun run;
    run.toTheFirstPage();
    EXPECT_FALSE(run.world.visible("resumeMatch"));
    EXPECT_TRUE(run.world.visible("nameScreen"));
}

TEST(ResumeOffer, TheOfferNamesTheMatchAndItsScore) {
    AppRun first;
    first.scoreboard(doubles());
    first.script(tapLines("2211111111111") + "tap resultOKBtn\nwait 0.4\n" + tapLines("2212"));
    AppRun next(first);
    next.toTheFirstPage();
    ASSERT_TRUE(next.world.visible("resumeMatch"));
    EXPECT_EQ(next.world.text("resumeMatch"), "RESUME MATCH\nAnn 1 - 0 Bob, 1 : 3 in the 2nd set");
    EXPECT_EQ(next.world.store.entries().size(), 3u) << "the start reset the record as ever";
}

TEST(ResumeOffer, AMatchToResumeThatCannotBeReadIsNotOfferedAndStays) {
    AppRun run;
    run.lasting.put(app::resumeShelf, app::resumeId, "{\"v\":1,");
    run.toTheFirstPage();
    EXPECT_FALSE(run.world.visible("resumeMatch"));
    bool said = false;
    for (auto& e : run.world.log.events("log"))
        said = said ||
               e["line"].get<std::string>().find("cannot be read, so it is not offered") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(run.lasting.find(app::resumeShelf, app::resumeId)) << "nothing is lost";
}

// From a state of the match to the same state in the next run, through the splash and the
// offer: every element, every key of the record, and the clock within a second.
struct Moment {
    const char* name;
    std::string lines;
};
void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

class Resume : public ::testing::TestWithParam<Moment> {};

TEST_P(Resume, TheMatchIsAsItStood) {
    AppRun first;
    first.scoreboard(doubles());
    first.script(GetParam().lines);
    sim::Json before = first.stateButTheClock();
    std::int64_t clockBefore = first.clockUs();

    AppRun next(first);
    next.toTheFirstPage();
    next.script("tap resumeMatch\nwait 0.5\n");
    ASSERT_EQ(next.world.log.events("scene").back()["name"], "GamePlay");
    sim::Json after = next.stateButTheClock();
    EXPECT_EQ(after, before) << "what differs: " << sim::Json::diff(before, after).dump();
    EXPECT_LE(clockBefore - next.clockUs(), 1'000'000) << "the clock within a second";
    EXPECT_GE(clockBefore - next.clockUs(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Resume,
    ::testing::Values(
        Moment{"FirstPoints", tapLines("12211") + "wait 3.7\n"},
        Moment{"SecondSetInDeuceWithATimeOutUsed",
               tapLines("11111111111") + "tap resultOKBtn\nwait 0.4\ntap tOut1Team1\nwait 61\n" +
                   tapLines("2121212121212121212121")},
        Moment{"TimeOutRunning", tapLines("12") + "tap tOut1Team2\nwait 12.5\n"},
        Moment{"ExpediteInTheSecondSet", tapLines("1") +
                                             "tap umpireMenu\nframes 1\ntap expediteRequest\nwait 0.4\ntap "
                                             "expediteConfirmYes\nwait 0.4\n" +
                                             tapLines("1111111111") + "tap resultOKBtn\nwait 0.4\n" +
                                             tapLines("21") + "tap expediteReturn\nwait 0.4\nwait 3.2\n"},
        Moment{"ExpediteQuestionAsked", tapLines("121") + "wait 601\n"},
        Moment{"CardsInTheSecondSet",
               tapLines("1111111111") +
                   "tap umpireMenu\nframes 1\ntap cardTeam2\nwait 0.4\ntap cardConfirmYes\nwait 0.4\n" +
                   "tap umpireMenu\nframes 1\ntap cardTeam2\nwait 0.4\ntap cardConfirmYes\nwait 0.4\n" +
                   "wait 0.5\ntap resultOKBtn\nwait 0.4\n" + tapLines("12") +
                   "tap umpireMenu\nframes 1\ntap cardTeam1\nwait 0.4\ntap cardConfirmYes\nwait 0.4\n"},
        Moment{"SetWonWaitingForOk", tapLines("22222222222") + "wait 2\n"},
        // In the 0.3 s between a set's deciding point and its record.
        Moment{"ASetsDecidingPoint", tapLines("22222222222")},
        Moment{"TheMatchsDecidingPoint", tapLines("11111111111") + "tap resultOKBtn\nwait 0.4\n" +
                                             tapLines("1111111111") + "tap team1Add\nwait 0.35\n"}),
    [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.name); });

// A match kept at a set's deciding point comes back with the set decided and its record still
// to come: the record is written once, 0.3 s after the resume, and a won match then goes into
// the archive once.
TEST(ResumeOffer, ASetResumedAtItsDecidingPointIsRecordedOnce) {
    for (bool wonTheMatch : {false, true}) {
        SCOPED_TRACE(wonTheMatch ? "the match's deciding point" : "the first set's deciding point");
        AppRun first;
        first.scoreboard(doubles());
        first.script(wonTheMatch ? tapLines("22222222222") + "wait 0.3\ntap resultOKBtn\nwait 0.4\n" +
                                       tapLines("22222222222")
                                 : tapLines("22222222222"));
        const char* record = wonTheMatch ? "Set32" : "Set31";
        ASSERT_EQ(first.world.s(record), "") << "the record still to come";

        AppRun next(first);
        next.toTheFirstPage();
        ASSERT_TRUE(next.world.visible("resumeMatch"));
        next.script("tap resumeMatch\nwait 0.5\nframes 1\n");
        EXPECT_TRUE(next.world.visible("resultDisplay"));
        EXPECT_EQ(next.world.i("ownTeamB"), wonTheMatch ? 1 : 0);
        next.script("wait 0.3\n");
        EXPECT_EQ(next.world.s(record), "0 : 11");
        EXPECT_EQ(next.world.i("ownTeamB"), wonTheMatch ? 2 : 1);
        EXPECT_EQ(next.world.text("setOwnTeam2"), wonTheMatch ? "2" : "1");
        next.script("wait 1\n");
        EXPECT_EQ(next.world.i("ownTeamB"), wonTheMatch ? 2 : 1) << "once";
        EXPECT_EQ(app::archivedMatches(next.lasting).size(), wonTheMatch ? 1u : 0u);

        AppRun third(next);
        third.toTheFirstPage();
        EXPECT_EQ(third.world.visible("resumeMatch"), !wonTheMatch);
        if (wonTheMatch) continue;
        third.script("tap resumeMatch\nwait 0.5\nwait 1\n");
        EXPECT_EQ(third.world.i("ownTeamB"), 1) << "a set recorded before the stop is not recorded again";
    }
}

TEST(ResumeOffer, AScoreboardWithoutAMatchSetUpIsNotOffered) {
    AppRun first;
    first.world.open("GamePlay");
    first.script(tapLines("12"));
    ASSERT_TRUE(first.lasting.find(app::resumeShelf, app::resumeId));
    AppRun next(first);
    next.toTheFirstPage();
    EXPECT_FALSE(next.world.visible("resumeMatch"));
}

TEST(ResumeOffer, AWonMatchIsNotOffered) {
    AppRun first;
    MatchSetup one;
    one.sets = 1;
    first.scoreboard(one);
    first.script(tapLines("11111111111") + "wait 0.3\n");  // the deciding set is recorded
    AppRun next(first);
    next.toTheFirstPage();
    EXPECT_FALSE(next.world.visible("resumeMatch"));
}

TEST(ResumeOffer, StartingANewMatchDiscardsTheOffer) {
    AppRun first;
    first.scoreboard(doubles());
    first.script(tapLines("1212"));
    AppRun second(first);
    second.toTheFirstPage();
    ASSERT_TRUE(second.world.visible("resumeMatch"));
    std::string setup =
        readFile(std::string(KESTRELMARK_SOURCE_DIR) + "/tests/fixtures/scripts/singles-to-scoreboard.txt");
    second.script(setup.substr(setup.find("type editText1")));
    ASSERT_EQ(second.world.log.events("scene").back()["name"], "GamePlay");
    AppRun third(second);
    third.toTheFirstPage();
    EXPECT_EQ(third.world.text("resumeMatch"), "RESUME MATCH\nZOË 0 - 0 BOB, 0 : 0 in the 1st set");
}

}  // namespace
