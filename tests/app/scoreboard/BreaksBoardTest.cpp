// The breaks on the scoreboard: the practice's 2-minute countdown before the match's first point,
// the interval's minute on the result panel of a set, neither holding anything up, and the towel
// mark at the moments the players may towel.

#include <gtest/gtest.h>

#include <string>

#include "app/MatchSnapshot.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using scoreboard_testing::MatchSetup;

class BreaksBoard : public scoreboard_testing::Scoreboard {
protected:
    void startPractice() { world.run("tap umpireMenu\nframes 1\ntap practiceStart\nwait 0.4"); }
};

TEST_F(BreaksBoard, APracticeCountsDownTwoMinutesUntilTheFirstPoint) {
    open();
    EXPECT_FALSE(world.el("practiceBar").shown());
    startPractice();
    EXPECT_FALSE(world.visible("umpirePanel"));
    ASSERT_TRUE(world.visible("practiceBar"));
    EXPECT_EQ(world.text("practiceCount"), "PRACTICE  2 : 00");
    world.run("wait 30");
    EXPECT_EQ(world.text("practiceCount"), "PRACTICE  1 : 30");
    world.run("wait 100");
    EXPECT_EQ(world.text("practiceCount"), "PRACTICE  0 : 00") << "over, and nothing is forced";
    EXPECT_TRUE(world.visible("practiceBar"));
    play("1");
    EXPECT_FALSE(world.visible("practiceBar")) << "the first point ends it";
    EXPECT_FALSE(world.el("practiceStart").interactable()) << "only before the first point";
    EXPECT_EQ(gm().breakLeftUs(), 0);
}

TEST_F(BreaksBoard, APracticeEndsWhenTheUmpireSays) {
    open();
    startPractice();
    world.run("wait 5\ntap practiceEnd\nwait 0.4");
    EXPECT_FALSE(world.visible("practiceBar"));
    EXPECT_TRUE(world.el("practiceStart").interactable()) << "and may start again before the first point";
}

TEST_F(BreaksBoard, NoPracticeOnceTheMatchHasBegun) {
    MatchSetup second;
    second.ownA = 1;
    second.currentSet = 2;
    open(second);
    EXPECT_FALSE(world.el("practiceStart").interactable()) << "the second set";
    world.run("tap umpireMenu\nframes 1\ntap umpirePanelClose\nframes 1");
    EXPECT_FALSE(world.visible("practiceBar"));
}

// The result panel of a set that leaves the match to play counts its minute down; OK starts the
// next set whenever it is tapped, as ever. The match's last set has no interval.
TEST_F(BreaksBoard, TheIntervalCountsAMinuteOnTheResultPanelAndOkStartsTheNextSetAnyTime) {
    open();
    play(std::string(11, '1'));
    ASSERT_TRUE(world.visible("resultDisplay"));
    EXPECT_EQ(world.text("intervalCount"), "INTERVAL  1 : 00");
    world.run("wait 20");
    EXPECT_EQ(world.text("intervalCount"), "INTERVAL  0 : 40");
    world.run("wait 50");
    EXPECT_EQ(world.text("intervalCount"), "INTERVAL  0 : 00") << "over, and nothing is forced";
    EXPECT_TRUE(world.visible("resultDisplay"));
    world.run("tap resultOKBtn\nwait 0.6");
    EXPECT_EQ(world.i(scoreboard_testing::key::CurrentSet), 2);
    play(std::string(11, '1'));
    EXPECT_EQ(world.text("intervalCount"), "") << "the match is won";
}

TEST_F(BreaksBoard, UndoTakesTheIntervalBackWithTheSet) {
    open();
    play(std::string(11, '2'));
    world.run("wait 3\ntap resultUndoBtn\nwait 0.4");
    EXPECT_EQ(world.text("intervalCount"), "");
    EXPECT_EQ(gm().breakLeftUs(), 0);
}

// The players may towel after every 6 points of a set, and at the change of ends of the last
// set the match can need: the mark shows until the next point.
TEST_F(BreaksBoard, TheTowelMarkShowsAtTheTowellingMoments) {
    struct Case {
        const char* what;
        int sets;
        std::string points;
        bool towel;
    };
    const Case cases[] = {
        {"no point yet", 3, "", false},
        {"5 points", 3, "12121", false},
        {"6 points", 3, "121212", true},
        {"7 points", 3, "1212121", false},
        {"12 points", 3, "121212121212", true},
        {"the change of ends of a one-set match, at 5 : 0", 1, "11111", true},
        {"5 : 0 in a set that is not the last", 3, "11111", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchSetup m;
        m.sets = c.sets;
        open(m);
        play(c.points);
        EXPECT_EQ(world.visible("towelMark"), c.towel);
    }
}

TEST_F(BreaksBoard, ASnapshotKeepsTheBreaksCountdown) {
    open();
    startPractice();
    world.run("wait 10");
    const app::MatchSnapshot s = app::snapshotOf(world.store.entries(), gm().boardState());
    auto read = app::snapshotFromJson(app::toJson(s));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read.value().board.practice);
    EXPECT_EQ(read.value().board.breakLeftUs, gm().breakLeftUs());
    EXPECT_NEAR(static_cast<double>(gm().breakLeftUs()), 110e6, 0.5e6);
}

}  // namespace
