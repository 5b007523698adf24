// The umpire's call: one line after each change of the score, and the end of a set or of the
// match once the board has decided it, for a screen reader, on the board and said aloud.

#include "app/scoreboard/ScoreAnnouncer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Preferences.h"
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
    const std::vector<std::string>& saidAloud() { return world.sim.audio.said(); }
    void callAloud(bool on) {
        app::Preferences p;
        p.callAloud = on;
        app::savePreferences(world.runtime->platform().lasting, p);
    }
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

// The board shows the line the live region says, from the board's opening on; the audio says it
// too, at the same moments, only while the call aloud is on. In doubles the call names the
// serving player (the one on the right of the serving pair, as the board places them).
TEST_F(ScoreAnnouncer, TheBoardShowsTheCallAndSaysItAloudOnlyWhileTheCallAloudIsOn) {
    struct Case {
        const char* what;
        int match;
        std::string atOpen;
        std::vector<std::string> calls;  // after each of the points "1", "1", "2", "b"
    };
    const Case cases[] = {
        {"singles",
         1,
         "Ann 0, Bob 0, Ann to serve",
         {"Ann 1, Bob 0, Ann to serve", "Bob 0, Ann 2, Bob to serve", "Bob 1, Ann 2, Bob to serve",
          "Bob 0, Ann 2, Bob to serve"}},
        {"doubles",
         2,
         "Ann 0, Bob 0, Cat to serve",
         {"Ann 1, Bob 0, Cat to serve", "Bob 0, Ann 2, Dan to serve", "Bob 1, Ann 2, Dan to serve",
          "Bob 0, Ann 2, Dan to serve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        callAloud(false);
        MatchSetup m;
        m.match = c.match;
        open(m);
        world.script("frames 2");
        EXPECT_EQ(world.text("umpireCall"), c.atOpen);
        EXPECT_TRUE(world.visible("umpireCall"));
        if (c.match == 2) {
            EXPECT_EQ(world.text("team1nameRight"), "Cat") << "the server stands on the right";
        }
        const std::size_t aloudBefore = saidAloud().size();
        play("1");
        EXPECT_EQ(world.text("umpireCall"), c.calls[0]);
        EXPECT_EQ(said().back(), c.calls[0]);
        EXPECT_EQ(saidAloud().size(), aloudBefore) << "off by default";
        callAloud(true);
        play("12b");
        for (std::size_t i = 1; i < c.calls.size(); ++i)
            EXPECT_EQ(saidAloud()[aloudBefore + i - 1], c.calls[i]) << i;
        EXPECT_EQ(saidAloud().size(), aloudBefore + 3);
        ASSERT_FALSE(world.log.events("say").empty());
        EXPECT_EQ(world.log.events("say").back()["text"], c.calls.back()) << "the driver's say event";
        EXPECT_EQ(world.text("umpireCall"), c.calls.back());
        EXPECT_EQ(said().back(), c.calls.back());
    }
}

}  // namespace
