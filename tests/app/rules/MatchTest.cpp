#include "app/rules/Match.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using app::rules::Side;
using app::rules::Stake;

TEST(MatchRules, ASetWinsTheMatchOnceTheSideHasWonAllButOneOfWhatItNeeds) {
    struct Case {
        std::int64_t sets, wonBefore;
        bool winsMatch;
    };
    const Case cases[] = {{1, 0, true}, {3, 0, false}, {3, 1, true}, {5, 1, false},
                          {5, 2, true}, {7, 2, false}, {7, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(app::rules::winsMatch(c.sets, c.wonBefore), c.winsMatch)
            << c.sets << " sets, " << c.wonBefore;
    // Any count a store may hold, without overflow.
    EXPECT_FALSE(app::rules::winsMatch(std::numeric_limits<std::int64_t>::min(), 0));
}

TEST(MatchRules, TheMatchIsWonByTheFirstSideToWinMoreThanHalfTheSets) {
    EXPECT_EQ(app::rules::setsToWin(1), 1);
    EXPECT_EQ(app::rules::setsToWin(3), 2);
    EXPECT_EQ(app::rules::setsToWin(5), 3);
    EXPECT_EQ(app::rules::setsToWin(7), 4);
    EXPECT_EQ(app::rules::matchWinner(5, {3, 1}), Side::One);
    EXPECT_EQ(app::rules::matchWinner(5, {2, 3}), Side::Two);
    EXPECT_EQ(app::rules::matchWinner(5, {2, 2}), std::nullopt);
    EXPECT_EQ(app::rules::matchWinner(4, {9, 0}), std::nullopt) << "no match has four sets";
}

TEST(MatchRules, TheLastPossibleSetIsTheLastOfTheSetCount) {
    EXPECT_TRUE(app::rules::lastPossibleSet(1, 1));
    EXPECT_TRUE(app::rules::lastPossibleSet(1, 5)) << "a one-set match has only its set";
    EXPECT_TRUE(app::rules::lastPossibleSet(5, 5));
    EXPECT_FALSE(app::rules::lastPossibleSet(5, 4));
    EXPECT_FALSE(app::rules::lastPossibleSet(4, 4));
}

TEST(MatchRules, AFinishedSetCountsForTheSideWithMorePoints) {
    EXPECT_EQ(app::rules::setWinner(11, 9), Side::One);
    EXPECT_EQ(app::rules::setWinner(11, 13), Side::Two);
    EXPECT_EQ(app::rules::setWinner(5, 5), Side::Two) << "equal scores count for side 2";
}

TEST(MatchRules, ANextPointThatWinsTheSetIsAMatchPointWhenTheSetWinsTheMatch) {
    app::rules::Set set;
    for (int i = 0; i < 10; ++i) set.add(Side::One);
    EXPECT_EQ(app::rules::stakeOf(set, Side::One, 3, 0), Stake::Set);
    EXPECT_EQ(app::rules::stakeOf(set, Side::One, 3, 1), Stake::Match);
    EXPECT_EQ(app::rules::stakeOf(set, Side::One, 1, 0), Stake::Match);
    EXPECT_EQ(app::rules::stakeOf(set, Side::Two, 3, 1), Stake::None);
}

}  // namespace
