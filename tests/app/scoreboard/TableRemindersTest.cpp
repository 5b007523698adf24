// The rules' reminders on the board: change of ends and the doubles receiving order in the
// last possible set, set and match point, the time-out banner, and "server → receiver".

#include "app/scoreboard/TableReminders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/scoreboard/ScoreboardFixture.h"
#include "tests/support/CaseNames.h"

namespace {

using scoreboard_testing::MatchSetup;
using scoreboard_testing::Scoreboard;
using scoreboard_testing::writeMatch;
using testing_support::World;
namespace key = app::record::key;

class Reminders : public Scoreboard {
protected:
    // "server → receiver" as the board shows it beside the serve marker, or "" when hidden.
    std::string serviceShown() {
        for (const char* n : {"serviceTeam1Txt", "serviceTeam2Txt"})
            if (world.visible(n)) return world.text(n);
        return "";
    }
    std::string mark(int side) {
        std::string n = "pointMarkTeam" + std::to_string(side);
        return world.visible(n) ? world.text(n + "Txt") : "";
    }
};

// ---- Change of ends ----

TEST_F(Reminders, InTheLastPossibleSetTheFirstFivePointsChangeEndsForAFewSeconds) {
    open({.sets = 3, .currentSet = 3, .ownA = 1, .ownB = 1});
    play("11112222");
    EXPECT_FALSE(world.visible("changeEndsBanner"));
    std::size_t whistles = countSounds("timeout");
    play("2");
    EXPECT_TRUE(world.visible("changeEndsBanner"));
    EXPECT_EQ(countSounds("timeout"), whistles + 1);
    EXPECT_EQ(world.text("changeEndsNote"), "") << "singles: no receiving order";
    world.script("wait 4");
    EXPECT_FALSE(world.visible("changeEndsBanner"));
    play("1");  // 5 : 5 is not a first 5
    EXPECT_FALSE(world.visible("changeEndsBanner"));
    EXPECT_EQ(countSounds("timeout"), whistles + 1);
}

TEST_F(Reminders, OnlyTheLastPossibleSetChangesEndsAtFive) {
    struct Case {
        int sets, currentSet;
        bool changes;
    };
    for (Case c :
         {Case{1, 1, true}, Case{3, 1, false}, Case{5, 4, false}, Case{5, 5, true}, Case{7, 7, true}}) {
        World fresh;
        writeMatch(
            fresh.store,
            {.sets = c.sets, .currentSet = c.currentSet, .ownA = (c.sets - 1) / 2, .ownB = (c.sets - 1) / 2});
        fresh.open("GamePlay");
        playOn(fresh, "11111");
        EXPECT_EQ(fresh.visible("changeEndsBanner"), c.changes) << c.sets << " sets, set " << c.currentSet;
    }
}

TEST_F(Reminders, TheResultPanelSaysChangeEndsWhileTheMatchGoesOn) {
    open({.sets = 3});
    play("11111111111");
    ASSERT_TRUE(world.visible("resultDisplay"));
    EXPECT_TRUE(world.visible("changeEndsHint"));
    world.script("tap resultOKBtn\nwait 0.4\nframes 1");
    play("11111111111");
    ASSERT_TRUE(gm().own());
    EXPECT_FALSE(world.visible("changeEndsHint")) << "after the match there are no ends to change";
}

// The doubles service order by the rules, apart from the board: the server serves to the
// receiver; at each change of service the receiver serves and the server's partner receives
// (every two points, every point from 10 : 10); in the last possible set, when a side first
// reaches 5, the pair due to receive changes its order.
class ServiceOrder {
public:
    ServiceOrder(std::string server, std::string receiver, std::map<std::string, std::string> partners)
        : server_(std::move(server)), receiver_(std::move(receiver)), partner_(std::move(partners)) {}

    void point(int side) {
        (side == 1 ? a_ : b_)++;
        ++played_;
        bool change = a_ + b_ > 20 || played_ % 2 == 0;
        if (change) {
            std::string nextReceiver = partner_[server_];
            server_ = receiver_;
            receiver_ = nextReceiver;
        }
        if (!changed_ && std::max(a_, b_) == 5) {
            changed_ = true;
            receiver_ = partner_[receiver_];
        }
    }
    std::string shown() const { return server_ + " \u2192 " + receiver_; }

private:
    std::string server_, receiver_;
    std::map<std::string, std::string> partner_;
    int a_ = 0, b_ = 0, played_ = 0;
    bool changed_ = false;
};

TEST_F(Reminders, DoublesFollowTheServiceOrderWithTheChangeOfReceivingOrderThroughDeuce) {
    // Ann left and Cat right for side 1, Bob left and Dan right for side 2; side 1 serves:
    // Cat serves to Dan.
    open({.match = 2, .sets = 3, .currentSet = 3, .ownA = 1, .ownB = 1});
    ServiceOrder rules("Cat", "Dan", {{"Ann", "Cat"}, {"Cat", "Ann"}, {"Bob", "Dan"}, {"Dan", "Bob"}});
    world.script("frames 1");
    EXPECT_EQ(serviceShown(), rules.shown());
    const std::string points =
        "1122112212"
        "12121212121212"
        "11";
    for (std::size_t i = 0; i < points.size(); ++i) {
        play(points.substr(i, 1));
        rules.point(points[i] - '0');
        if (world.visible("resultDisplay")) break;
        EXPECT_EQ(serviceShown(), rules.shown()) << "after point " << i + 1 << ", " << score();
    }
    EXPECT_EQ(score(), "14:12");
}

TEST_F(Reminders, DoublesNameThePairThatChangesItsReceivingOrder) {
    open({.match = 2, .sets = 1});
    play("11112");
    EXPECT_EQ(world.text("changeEndsNote"), "");
    play("1");
    // 5 : 1 after six points: side 2 has the service, side 1 is due to receive.
    EXPECT_EQ(world.text("changeEndsNote"), "Ann and Cat change their order of receiving");
}

TEST_F(Reminders, ATakeBackBelowFiveUndoesTheReceivingOrderAndTheBoardIsAsItWas) {
    open({.match = 2, .sets = 3, .currentSet = 3, .ownA = 1, .ownB = 1});
    // Up to 11 : 10 and the deuce stage, then back down the same way (never two points
    // apart, which would end the set in the deuce stage): at every score below 5 the board
    // stands as it stood there on the way up.
    const std::string up =
        "12121212121212121212"
        "1";
    std::map<std::string, std::string> onTheWayUp{{score(), service()}};
    for (char c : up) {
        play(std::string(1, c));
        onTheWayUp[score()] = service();
    }
    ASSERT_TRUE(gm().differenceOfTwo());
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
        play(*it == '1' ? "a" : "b");
        if (world.i(key::TeamAScore) < 5 && world.i(key::TeamBScore) < 5) {
            EXPECT_EQ(service(), onTheWayUp[score()]) << score();
            EXPECT_FALSE(world.visible("changeEndsBanner")) << score();
        }
    }
    EXPECT_EQ(score(), "0:0");
}

// ---- Set point and match point ----

struct PointMarkCase {
    const char* what;
    MatchSetup match;
    std::string points;
    const char* mark1;
    const char* mark2;
};

class PointMarks : public Reminders, public ::testing::WithParamInterface<PointMarkCase> {};

TEST_P(PointMarks, StandBesideTheScoreOfTheSideThatWinsWithItsNextPoint) {
    const PointMarkCase& c = GetParam();
    open(c.match);
    play(c.points);
    EXPECT_EQ(mark(1), c.mark1);
    EXPECT_EQ(mark(2), c.mark2);
}

std::string times(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

const std::string tenAll = times("12", 10);
const std::string tenNine = times("12", 9) + "1";
const std::string twentyAll = tenAll + times("12", 10);

INSTANTIATE_TEST_SUITE_P(
    Scores, PointMarks,
    ::testing::Values(
        PointMarkCase{"none at the start", {}, "", "", ""},
        PointMarkCase{"10 : 9 is set point", {}, tenNine, "SET POINT", ""},
        PointMarkCase{"10 : 10 is neither", {}, tenAll, "", ""},
        PointMarkCase{"11 : 10 in the deuce stage", {}, tenAll + "1", "SET POINT", ""},
        PointMarkCase{"20 : 20 is both at the cap", {}, twentyAll, "SET POINT", "SET POINT"},
        PointMarkCase{"a set won already makes it match point", {.ownA = 1}, "1111111111", "MATCH POINT", ""},
        PointMarkCase{"one set", {.sets = 1}, "2222222222", "", "MATCH POINT"},
        PointMarkCase{"best of five, two sets won",
                      {.sets = 5, .currentSet = 4, .ownA = 1, .ownB = 2},
                      "1222222222211",
                      "",
                      "MATCH POINT"},
        PointMarkCase{"gone once the set is decided", {}, "11111111111", "", ""}),
    [](const auto& info) { return testing_support::caseName(info.param.what); });

// ---- Time-out ----

TEST_F(Reminders, ARunningTimeOutShowsABannerWithTheSidesNameAndItsCountdown) {
    open({.match = 2});
    world.script("tap tOut1Team2\nwait 0.3\nframes 1");
    EXPECT_TRUE(world.visible("timeOutBanner"));
    EXPECT_EQ(world.text("timeOutBannerName"), "TIME-OUT  Bob and Dan");
    EXPECT_EQ(world.text("timeOutBannerCount"), world.text("timeOutTeam2Txt"));
    world.script("wait 20");
    EXPECT_EQ(world.text("timeOutBannerCount"), "39");
    world.script("wait 40");
    EXPECT_FALSE(world.visible("timeOutBanner"));
}

// The banner lies over the point buttons, which the time-out locks: on every phone, either way
// up (and with the sides swapped), it covers no score, no tally of a set and neither side's
// name, and its END and its count lie inside it.
TEST_F(Reminders, TheTimeOutBannerCoversNoScoreAndNoNameOnAnyScreen) {
    open({.match = 2});
    world.script("tap tOut1Team1\nwait 0.3\nframes 1");
    ASSERT_TRUE(world.visible("timeOutBanner"));
    std::vector<std::string> uncovered = {
        "team1ScoreText", "team2ScoreText", "setOwnTeam1",    "setOwnTeam2",   "team1Name",
        "team2Name",      "team1nameLeft",  "team1nameRight", "team2nameLeft", "team2nameRight"};
    for (int k = 1; k <= 7; ++k) uncovered.push_back("scoreDisplay" + std::to_string(k));
    for (bool swapped : {false, true}) {
        if (swapped) world.script("tap swapSides");
        for (engine::Size screen :
             {engine::Size{412, 915}, engine::Size{915, 412}, engine::Size{360, 640}, engine::Size{640, 360},
              engine::Size{1280, 720}, engine::Size{720, 1280}}) {
            world.runtime->setCanvas(engine::canvasFor(screen));
            const engine::Rect banner = world.el("timeOutBanner").worldRect();
            const std::string on = std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                                   (swapped ? ", the sides swapped" : "");
            for (const std::string& name : uncovered)
                EXPECT_FALSE(banner.meets(world.el(name).worldRect())) << name << " on " << on;
            for (const char* inside : {"timeOutEnd", "timeOutBannerCount", "timeOutBannerName"})
                EXPECT_TRUE(banner.covers(world.el(inside).worldRect())) << inside << " on " << on;
        }
    }
}

// ---- Server and receiver ----

TEST_F(Reminders, ServerAndReceiverAreShownInDoublesOnlyBesideTheServingSide) {
    open();
    world.script("frames 1");
    EXPECT_EQ(serviceShown(), "") << "singles";
    open({.match = 2, .originalServe = 2, .position1 = 2, .position2 = 2});
    world.script("frames 1");
    // Side 2 serves from the right: Bob, to side 1's right player, Ann.
    EXPECT_TRUE(world.visible("serviceTeam2Txt"));
    EXPECT_EQ(world.text("serviceTeam2Txt"), "Bob \u2192 Ann");
}

}  // namespace
