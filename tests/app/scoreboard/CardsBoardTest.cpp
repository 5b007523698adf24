// Cards on the scoreboard: each side's offences earn a warning, then 1 and 2 penalty points to
// the other side, then the referee, who may award the match; the cards count over the whole
// match, a penalty point that ends a set ends it (what is left of it comes as the next set
// begins), and every card is kept with its set, score and time, on the final screen, in the
// snapshot, the archive and the live state.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/MatchArchive.h"
#include "app/MatchSnapshot.h"
#include "app/live/LiveState.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/app/scoreboard/ScoreboardFixture.h"

namespace {

using app::rules::Card;
using app::rules::Side;
using testing_support::MatchSetup;
namespace key = app::record::key;

class CardsBoard : public scoreboard_testing::Scoreboard {
protected:
    // The umpire gives side `n` its next card, confirmed.
    void card(int n) {
        world.run("tap umpireMenu\nframes 1\ntap cardTeam" + std::to_string(n) +
                  "\nwait 0.4\ntap cardConfirmYes\nwait 0.4");
    }
    std::vector<Card> cardsOf(Side side) {
        std::vector<Card> out;
        for (const app::GivenCard& c : gm().cards().given)
            if (c.side == side) out.push_back(c.card);
        return out;
    }
};

TEST_F(CardsBoard, AWarningThenOneAndTwoPenaltyPointsThenTheReferee) {
    open();
    play("12");
    struct Step {
        int side;
        const char* asked;  // the confirmation's question
        std::string score;  // after it
    };
    const Step steps[] = {
        {1, "YELLOW for Ann?", "1:1"},
        {1, "YELLOW + RED, 1 POINT for Ann?", "1:2"},
        {2, "YELLOW for Bob?", "1:2"},
        {1, "YELLOW + RED, 2 POINTS for Ann?", "1:4"},
        {2, "YELLOW + RED, 1 POINT for Bob?", "2:4"},
        {1, "REFEREE for Ann?", "2:4"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.asked);
        world.run("tap umpireMenu\nframes 1\ntap cardTeam" + std::to_string(s.side) + "\nwait 0.4");
        ASSERT_TRUE(world.visible("cardConfirm"));
        EXPECT_EQ(world.text("cardConfirmText"), s.asked);
        world.run("tap cardConfirmYes\nwait 0.4");
        EXPECT_FALSE(world.visible("cardConfirm"));
        EXPECT_EQ(score(), s.score);
    }
    EXPECT_EQ(cardsOf(Side::One),
              (std::vector<Card>{Card::Yellow, Card::YellowRedOne, Card::YellowRedTwo, Card::Referee}));
    EXPECT_EQ(cardsOf(Side::Two), (std::vector<Card>{Card::Yellow, Card::YellowRedOne}));
    EXPECT_TRUE(world.visible("refereePanel")) << "the board says so";
    EXPECT_EQ(world.text("refereeText"), "Ann: REFEREE");
    world.run("tap refereeClose\nwait 0.4");
    EXPECT_FALSE(world.visible("refereePanel"));
    play("2");
    EXPECT_EQ(score(), "2:5") << "play goes on";
    // Each card kept with the set, the score before its points and the set clock's time.
    const app::GivenCard& first = gm().cards().given.front();
    EXPECT_EQ(first.set, 1);
    EXPECT_EQ(first.score, (std::array<std::int64_t, 2>{1, 1}));
    EXPECT_EQ(app::cardLine(gm().cards().given[3], {"Ann", "Bob"}),
              "YELLOW + RED, 2 POINTS: Ann, 1st set, 1 : 2, 00 : 00 : 0" +
                  std::to_string(gm().cards().given[3].seconds));
}

// The umpire's call opens with the card just given, its penalty point in the score already.
TEST_F(CardsBoard, TheCallSaysTheCard) {
    open();
    play("12");
    card(2);
    EXPECT_EQ(world.text("umpireCall"), "Yellow card, Bob. Bob 1, Ann 1, Bob to serve");
    card(2);
    EXPECT_EQ(world.text("umpireCall"),
              "Yellow and red card, Bob, 1 point to Ann. Bob 1, Ann 2, Bob to serve");
    play("1");
    EXPECT_EQ(world.text("umpireCall"), "Ann 3, Bob 1, Ann to serve") << "until the next point";
}

TEST_F(CardsBoard, NoGivesNothing) {
    open();
    world.run("tap umpireMenu\nframes 1\ntap cardTeam2\nwait 0.4\ntap cardConfirmNo\nwait 0.4");
    EXPECT_FALSE(world.visible("cardConfirm"));
    EXPECT_TRUE(gm().cards().given.empty());
}

// A penalty point that ends the set ends it; what is left of a penalty of 2 goes to the other
// side as the next set begins, and the offences count on over the match.
TEST_F(CardsBoard, APenaltyPointEndsTheSetAndTheRestComesInTheNext) {
    open();
    play(std::string(10, '2'));
    card(1);
    card(1);
    EXPECT_TRUE(world.visible("resultDisplay")) << "11 : 0, the 1 point ended the set";
    world.run("wait 0.5\ntap resultOKBtn\nwait 0.6");
    ASSERT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_EQ(score(), "0:0");
    card(1);
    EXPECT_EQ(score(), "0:2") << "the third offence, in the next set, gives 2";
}

TEST_F(CardsBoard, TheRestOfATwoPointPenaltyOpensTheNextSet) {
    MatchSetup m;
    m.sets = 5;
    open(m);
    card(2);
    card(2);
    play(std::string(9, '1'));
    EXPECT_EQ(score(), "10:0");
    card(2);
    EXPECT_EQ(score(), "11:0") << "the first of the 2 points ended the set";
    world.run("wait 0.5\ntap resultOKBtn\nwait 0.6");
    ASSERT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_EQ(score(), "1:0") << "the second penalty point";
    EXPECT_EQ(gm().cards().given.size(), 3u);
    EXPECT_EQ(world.text("finalSet2AScore"), " 1");
}

// Referred to the referee, the match may be awarded: the final screen, the snapshot, the
// archive, both exports and the live state say so, with every card.
TEST_F(CardsBoard, TheRefereeAwardsTheMatch) {
    open();
    play("121");
    for (int i = 0; i < 4; ++i) card(2);
    ASSERT_TRUE(world.visible("refereePanel"));
    EXPECT_EQ(world.text("awardTeam1"), "AWARD TO Ann");
    world.run("tap awardTeam1\nwait 0.4\nframes 2");
    EXPECT_TRUE(world.visible("shareScreen"));
    EXPECT_EQ(world.text("finalResult"), "The match is awarded to Ann.");
    const std::string listed = world.text("cardsOnFinal");
    EXPECT_EQ(listed.substr(0, 35), "YELLOW: Bob, 1st set, 2 : 1, 00 : 0");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << "four cards, a line each";

    const app::MatchSnapshot s = app::snapshotOf(world.store.entries(), gm().boardState());
    EXPECT_TRUE(s.over);
    EXPECT_TRUE(s.awarded);
    EXPECT_EQ(s.winner, Side::One);
    EXPECT_EQ(app::live::stateOf(s).winner, 1);
    EXPECT_TRUE(app::live::stateOf(s).awarded);
    EXPECT_EQ(app::live::stateOf(s).cards.size(), 4u);

    std::vector<app::ArchivedMatch> archived = app::archivedMatches(lasting);
    ASSERT_EQ(archived.size(), 1u) << "an awarded match is a finished one";
    EXPECT_TRUE(archived[0].awarded);
    EXPECT_EQ(archived[0].winner, Side::One);
    EXPECT_EQ(archived[0].result, "The match is awarded to Ann.");
    EXPECT_EQ(archived[0].cards.size(), 4u);
    EXPECT_FALSE(app::matchToResume(lasting)) << "nothing left to resume";
    world.run("tap mainMenuBtnOnFinal\nwait 0.4");
    EXPECT_EQ(world.text("confirmationScreen.0.1"), "The match is kept in MATCHES.");
    const std::string json = app::exportMatches(archived, app::ExportFormat::Json);
    EXPECT_NE(json.find("\"awarded\":true"), std::string::npos);
    EXPECT_NE(json.find("\"card\":\"yellowRed2\""), std::string::npos);
    const std::string csv = app::exportMatches(archived, app::ExportFormat::Csv);
    EXPECT_NE(csv.find("REFEREE: Bob, 1st set, 5 : 1"), std::string::npos) << csv;
}

}  // namespace
