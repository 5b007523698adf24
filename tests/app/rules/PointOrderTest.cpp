#include "app/rules/PointOrder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/CaseNames.h"

namespace {

using app::rules::Side;

// Sides written as a word: "112" is side 1, side 1, side 2.
std::string word(const std::vector<Side>& sides) {
    std::string out;
    for (Side s : sides) out += s == Side::One ? '1' : '2';
    return out;
}

struct Case {
    const char* what;
    const char* rowA;
    const char* rowB;
    std::int64_t a, b;
    const char* standing;
};

class StandingPoints : public ::testing::TestWithParam<Case> {};

TEST_P(StandingPoints, AreThoseThatBroughtEachSideToEachOfItsCounts) {
    const Case& c = GetParam();
    EXPECT_EQ(word(app::rules::standingPoints(app::rules::playedPoints(c.rowA, c.rowB), c.a, c.b)),
              c.standing);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, StandingPoints,
    ::testing::Values(Case{"nothing played", "", "", 0, 0, ""},
                      Case{"every point stands", " 1 2 -", " - - 1", 2, 1, "112"},
                      // A side's point taken back while it was not the last stays in the rows.
                      Case{"side 2's earlier point taken back", " 1 - 2", " - 1 -", 2, 0, "11"},
                      Case{"side 1's earlier point taken back", " 1 2 -", " - - 1", 1, 1, "12"},
                      // Scored again after its take-back: the later point stands in its place.
                      Case{"taken back and scored again", " 1 - 2 -", " - 1 - 1", 2, 1, "112"},
                      Case{"side 1's top count scored again", " 1 2 - 2", " - - 1 -", 2, 1, "121"},
                      Case{"a score beyond the rows", " 1", " -", 3, 2, "1"},
                      Case{"rows that stop being points", " 1 x 2", " - - -", 5, 5, "1"},
                      Case{"rows of unequal length", " 1 2 3", " - -", 3, 0, "11"},
                      Case{"a zero is no count", " 0", " -", 1, 0, ""}),
    [](const auto& info) { return testing_support::caseName(info.param.what); });

TEST(PlayedPoints, ReadEachItemAsTheWinnerAndItsCount) {
    auto played = app::rules::playedPoints(" 1 - 2 3", " - 1 - -");
    ASSERT_EQ(played.size(), 4u);
    EXPECT_EQ(played[1].side, Side::Two);
    EXPECT_EQ(played[1].count, 1);
    EXPECT_EQ(played[3].side, Side::One);
    EXPECT_EQ(played[3].count, 3);
}

// The rows as the board writes them: a point adds an item to both; a take-back removes the
// items of the set's last point only.
TEST(PointRows, GrowWithEachPointAndLoseOnlyTheLastPointTakenBack) {
    using app::rules::Rows;
    Rows rows = app::rules::rowsAfterPoint({}, Side::One, 1);
    rows = app::rules::rowsAfterPoint(rows, Side::Two, 1);
    EXPECT_EQ(rows, (Rows{" 1 -", " - 1"}));
    EXPECT_EQ(app::rules::rowsAfterTakeBack(rows, Side::Two, 1), (Rows{" 1", " -"}));
    EXPECT_EQ(app::rules::rowsAfterTakeBack(rows, Side::One, 1), rows) << "not the last point: it stays";
}

TEST(PointRows, MakeTheSetOfTheirStandingPoints) {
    auto set = app::rules::setOfRows({}, " 1 - 2 -", " - 1 - 1", {2, 1});
    EXPECT_EQ(set.points(), (std::vector<Side>{Side::One, Side::One, Side::Two}));
    EXPECT_EQ(set.score(Side::One), 2);
    // A score beyond the rows: the points before those the rows give are of no known order.
    auto beyond = app::rules::setOfRows({}, " 1", " -", {3, 2});
    EXPECT_EQ(beyond.points(), (std::vector<Side>{Side::One}));
    EXPECT_EQ(beyond.score(Side::One), 3);
    EXPECT_EQ(beyond.score(Side::Two), 2);
}

}  // namespace
