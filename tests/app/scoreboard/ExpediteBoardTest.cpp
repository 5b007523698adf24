// The expedite system on the scoreboard: the play clock and the board's question as a set's
// ten minutes of play run out, its start at both sides' request, the receiving side's good
// returns counted by the umpire, service every point, and the system kept for the rest of the
// match, through a resume too.

#include <gtest/gtest.h>

#include <string>

#include "app/MatchArchive.h"
#include "app/MatchSnapshot.h"
#include "app/live/LiveState.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using testing_support::MatchSetup;
namespace key = app::record::key;

constexpr std::int64_t frameUs = 50'000;  // ten minutes of play in 12,000 frames

class ExpediteBoard : public scoreboard_testing::Scoreboard {
protected:
    ExpediteBoard() : Scoreboard(KESTRELMARK_SCENES_DIR, frameUs) {}

    // The side that serves now, as the board shows it.
    int server() {
        const bool a = world.el("serveTxtA").shown(), b = world.el("serveTxtB").shown();
        return a && !b ? 1 : b && !a ? 2 : 0;
    }
    // Who serves the next `n` points, each point won by side 1.
    std::string servers(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += std::to_string(server());
            play("1");
        }
        return out;
    }
    void startOnRequest() {
        world.run(
            "tap umpireMenu\nframes 1\ntap expediteRequest\nwait 0.4\ntap expediteConfirmYes\nwait 0.4");
    }
};

// Side 1 serves first. The set's ten minutes of play run out at its score: the board asks
// unless both sides have 9 points, and the answer says who restarts: the server of the rally
// under way when the ball was in play, the receiver of the rally before when it was not.
TEST_F(ExpediteBoard, AsksAtTenMinutesPlayAndRestartsWithTheRightServer) {
    struct Case {
        const char* what;
        std::string points;
        const char* answer;  // none: the board does not ask
        std::string servers;
    };
    std::string nineAll;
    for (int i = 0; i < 9; ++i) nineAll += "12";
    const Case cases[] = {
        {"the ball in play in the 4th rally, side 2 serving", "121", "expediteBallInPlay", "2121"},
        {"the ball not in play after the 3rd rally, side 1 received it", "121", "expediteBallNotInPlay",
         "1212"},
        {"the ball in play at the start", "", "expediteBallInPlay", "1212"},
        {"both sides at 9: side 2 serves twice as ever", nineAll, nullptr, "22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        play(c.points);
        world.run("wait 540");
        EXPECT_FALSE(world.visible("expediteAsk")) << "before ten minutes";
        world.run("wait 61");
        EXPECT_EQ(world.visible("expediteAsk"), c.answer != nullptr);
        if (c.answer) {
            EXPECT_FALSE(world.visible("expediteBar"));
            world.run(std::string("tap ") + c.answer + "\nwait 0.4");
            EXPECT_FALSE(world.visible("expediteAsk"));
            EXPECT_TRUE(world.visible("expediteBar")) << "the board shows the system is in";
            EXPECT_FALSE(world.el("expediteRequest").interactable());
        }
        EXPECT_EQ(servers(static_cast<int>(c.servers.size())), c.servers);
    }
}

// The set clock runs on through a time-out; the play clock does not.
TEST_F(ExpediteBoard, ATimeOutIsNoPlay) {
    open();
    play("12");
    world.run("wait 500\ntap tOut1Team1\nwait 61\nwait 90");
    EXPECT_GT(gm().timeUs(), 600'000'000);
    EXPECT_FALSE(world.visible("expediteAsk"));
    world.run("wait 10");
    EXPECT_TRUE(world.visible("expediteAsk"));
}

TEST_F(ExpediteBoard, StartsEarlierWhenBothSidesAskAndTheUmpireConfirms) {
    open();
    play("11");
    world.run("tap umpireMenu\nframes 1\ntap expediteRequest\nwait 0.4");
    ASSERT_TRUE(world.visible("expediteConfirm"));
    world.run("tap expediteConfirmNo\nwait 0.4");
    EXPECT_FALSE(world.visible("expediteConfirm"));
    EXPECT_TRUE(world.visible("umpirePanel"));
    world.run("tap umpirePanelClose\nframes 1");
    EXPECT_FALSE(world.visible("expediteBar")) << "no, and nothing changes";
    EXPECT_EQ(servers(1), "2");
    startOnRequest();
    EXPECT_FALSE(world.visible("umpirePanel"));
    EXPECT_TRUE(world.visible("expediteBar"));
    EXPECT_EQ(world.text("umpireCall"), "Expedite system. Ann 3, Bob 0, Ann to serve") << "the call says so";
    // After 3 points side 2 served the 3rd rally, side 1 received it and restarts.
    EXPECT_EQ(servers(4), "1212");
}

// The umpire counts the receiving side's good returns: the 13th scores its point, and every
// point sets the count back to 0. The space bar and the gamepad's X count as a tap does.
TEST_F(ExpediteBoard, TheThirteenthGoodReturnScoresForTheReceiver) {
    open();
    startOnRequest();
    ASSERT_EQ(server(), 1);
    std::string returns;
    for (int i = 0; i < 12; ++i)
        returns += i % 3 == 0 ? "key Space\nwait 0.3\n" : "tap expediteReturn\nwait 0.3\n";
    world.run(returns);
    EXPECT_EQ(world.text("expediteReturn"), "12");
    EXPECT_EQ(score(), "0:0");
    world.run("key Pad x\nwait 0.4");
    EXPECT_EQ(score(), "0:1") << "the receiver's point";
    EXPECT_EQ(world.text("expediteReturn"), "0");
    EXPECT_EQ(server(), 2);
    world.run("tap expediteReturn\nwait 0.4\ntap expediteReturn\nwait 0.4");
    EXPECT_EQ(world.text("expediteReturn"), "2");
    play("1");
    EXPECT_EQ(world.text("expediteReturn"), "0") << "a point ends the rally";
    world.run("tap expediteReturn\nwait 0.4");
    play("a");
    EXPECT_EQ(world.text("expediteReturn"), "0") << "so does a take-back";
}

// Without the system the count is not shown, and its key does nothing.
TEST_F(ExpediteBoard, IsHiddenUntilItComesIn) {
    open();
    play("12");
    EXPECT_FALSE(world.el("expediteBar").shown());
    EXPECT_FALSE(world.el("expediteAsk").shown());
    world.run("key Space\nwait 0.4");
    EXPECT_EQ(gm().expedite().returns, 0);
    EXPECT_EQ(score(), "1:1");
}

// Once in, the system stays for the rest of the match: the next set is played under it from
// its first point; the match kept to resume holds it, the count of returns and the play clock
// with it (tests/app/setup/ResumeOfferTest.cpp resumes such a match).
TEST_F(ExpediteBoard, StaysForTheRestOfTheMatchAndIsKeptToResume) {
    open();
    play("1");
    startOnRequest();
    play(std::string(10, '1'));
    world.run("wait 0.5\ntap resultOKBtn\nwait 0.6");
    ASSERT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_TRUE(world.visible("expediteBar"));
    ASSERT_TRUE(gm().expedite().since);
    EXPECT_EQ(gm().expedite().since->set, 1);
    EXPECT_EQ(servers(3), "212") << "side 2 serves first in set 2, and the service changes every point";
    world.run("tap expediteReturn\nwait 0.4\nwait 2");

    const app::BoardState before = gm().boardState();
    auto kept = app::matchToResume(lasting);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(kept->value().board.expedite.since, before.expedite.since);
    EXPECT_EQ(kept->value().board.expedite.returns, 1);
    EXPECT_EQ(app::live::stateOf(kept->value()).expedite, (app::live::ExpediteState{1, 1}))
        << "the live state";
    EXPECT_NEAR(static_cast<double>(kept->value().board.expedite.playUs),
                static_cast<double>(before.expedite.playUs), 1'000'000);
}

}  // namespace
