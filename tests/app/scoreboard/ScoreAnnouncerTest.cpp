// The board's words for a screen reader: one line after each change of the score, and the
// end of a set or of the match once the board has decided it.

#include "app/scoreboard/ScoreAnnouncer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using scoreboard_testing::MatchSetup;
using scoreboard_testing::Scoreboard;

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

class ScoreAnnouncer : public Scoreboard {
protected:
    const std::vector<std::string>& said() { return world.sim.device.announced(); }
};

// The call's order: the points of the side due to serve next first.
TEST_F(ScoreAnnouncer, SaysEachPointAndTakeBackAndNothingAsTheBoardOpens) {
    open();
    world.script("frames 2");
    EXPECT_TRUE(said().empty());
    play("12a");
    world.script("frames 1");
    EXPECT_EQ(said(), (std::vector<std::string>{"Ann 1, Bob 0, Ann to serve", "Bob 1, Ann 1, Bob to serve",
                                                "Ann 0, Bob 1, Ann to serve"}));
}

TEST_F(ScoreAnnouncer, SaysTheEndOfASetAndOfTheMatchOnceEachAsTheBoardDecidesThem) {
    struct Case {
        int sets, ownA;
        std::string points;
        std::string last;
    };
    const Case cases[] = {
        {3, 0, repeat("1", 11), "Ann 11, Bob 0, Ann wins the set"},
        {3, 1, repeat("1", 11), "Ann 11, Bob 0, Ann wins the match"},
        // Decided in the frame after its point: said once, as the match.
        {1, 0, repeat("12", 10) + "22", "Bob 12, Ann 10, Bob wins the match"},
    };
    for (const Case& c : cases) {
        openInSet(c.sets, c.ownA, 0);
        const std::size_t before = said().size();
        play(c.points);
        world.script("wait 0.5");
        ASSERT_EQ(said().size(), before + c.points.size()) << c.last;
        EXPECT_EQ(said().back(), c.last);
    }
}

TEST_F(ScoreAnnouncer, SaysTheScoreAgainWhenUndoReopensTheSet) {
    open();
    play(repeat("1", 11));
    world.script("tap resultUndoBtn\nwait 0.3\nframes 1");
    EXPECT_EQ(said().back(), "Bob 0, Ann 10, Bob to serve");
}

}  // namespace
