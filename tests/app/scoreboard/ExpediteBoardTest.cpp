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
#include "platform/LastingStore.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace {

using testing_support::MatchSetup;
using testing_support::tapLines;
using testing_support::World;
namespace key = app::record::key;

constexpr std::int64_t frameUs = 50'000;  // ten minutes of play in 12,000 frames

class ExpediteBoard : public ::testing::Test {
protected:
    ExpediteBoard() : world(KESTRELMARK_SCENES_DIR, frameUs, &lasting) {}

    void open(const MatchSetup& m = {}) {
        testing_support::writeMatch(world.store, m);
        world.open("GamePlay");
    }
    gamePlayManager& gm() { return *world.el("GamePlay").findComponent<gamePlayManager>(); }
    void run(const std::string& lines) {
        const std::size_t before = world.errors().size();
        world.script(lines);
        for (std::size_t i = before; i < world.errors().size(); ++i)
            ADD_FAILURE() << world.errors()[i].dump();
    }
    void play(const std::string& taps) { run(tapLines(taps)); }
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
    std::string score() {
        return std::to_string(world.i(key::TeamAScore)) + ":" + std::to_string(world.i(key::TeamBScore));
    }
    void startOnRequest() {
        run("tap umpireMenu\nframes 1\ntap expediteRequest\nwait 0.4\ntap expediteConfirmYes\nwait 0.4");
    }

    platform::MemoryLastingStore lasting;
    World world;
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
        run("wait 540");
        EXPECT_FALSE(world.visible("expediteAsk")) << "before ten minutes";
        run("wait 61");
        EXPECT_EQ(world.visible("expediteAsk"), c.answer != nullptr);
        if (c.answer) {
            EXPECT_FALSE(world.visible("expediteBar"));
            run(std::string("tap ") + c.answer + "\nwait 0.4");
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
    run("wait 500\ntap tOut1Team1\nwait 61\nwait 90");
    EXPECT_GT(gm().timeUs(), 600'000'000);
    EXPECT_FALSE(world.visible("expediteAsk"));
    run("wait 10");
    EXPECT_TRUE(world.visible("expediteAsk"));
}

TEST_F(ExpediteBoard, StartsEarlierWhenBothSidesAskAndTheUmpireConfirms) {
    open();
    play("11");
    run("tap umpireMenu\nframes 1\ntap expediteRequest\nwait 0.4");
    ASSERT_TRUE(world.visible("expediteConfirm"));
    run("tap expediteConfirmNo\nwait 0.4");
    EXPECT_FALSE(world.visible("expediteConfirm"));
    EXPECT_TRUE(world.visible("umpirePanel"));
    run("tap umpirePanelClose\nframes 1");
    EXPECT_FALSE(world.visible("expediteBar")) << "no, and nothing changes";
    EXPECT_EQ(servers(1), "2");
    startOnRequest();
    EXPECT_FALSE(world.visible("umpirePanel"));
    EXPECT_TRUE(world.visible("expediteBar"));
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
    run(returns);
    EXPECT_EQ(world.text("expediteReturn"), "12");
    EXPECT_EQ(score(), "0:0");
    run("key Pad x\nwait 0.4");
    EXPECT_EQ(score(), "0:1") << "the receiver's point";
    EXPECT_EQ(world.text("expediteReturn"), "0");
    EXPECT_EQ(server(), 2);
    run("tap expediteReturn\nwait 0.4\ntap expediteReturn\nwait 0.4");
    EXPECT_EQ(world.text("expediteReturn"), "2");
    play("1");
    EXPECT_EQ(world.text("expediteReturn"), "0") << "a point ends the rally";
    run("tap expediteReturn\nwait 0.4");
    play("a");
    EXPECT_EQ(world.text("expediteReturn"), "0") << "so does a take-back";
}

// Without the system the count is not shown, and its key does nothing.
TEST_F(ExpediteBoard, IsHiddenUntilItComesIn) {
    open();
    play("12");
    EXPECT_FALSE(world.el("expediteBar").shown());
    EXPECT_FALSE(world.el("expediteAsk").shown());
    run("key Space\nwait 0.4");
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
    run("wait 0.5\ntap resultOKBtn\nwait 0.6");
    ASSERT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_TRUE(world.visible("expediteBar"));
    ASSERT_TRUE(gm().expedite().since);
    EXPECT_EQ(gm().expedite().since->set, 1);
    EXPECT_EQ(servers(3), "212") << "side 2 serves first in set 2, and the service changes every point";
    run("tap expediteReturn\nwait 0.4\nwait 2");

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
