#include "app/rules/Set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/CaseNames.h"

namespace {

using app::rules::Service;
using app::rules::Set;
using app::rules::SetEnd;
using app::rules::SetResult;
using app::rules::SetRules;
using app::rules::Side;

constexpr Side One = Side::One;
constexpr Side Two = Side::Two;

// A set played point by point: "12" is a point to side 1, then one to side 2; "a" and "b"
// take back side 1's and side 2's last standing point.
Set played(const std::string& taps, SetRules rules = {}) {
    Set set(rules);
    for (char tap : taps) {
        if (tap == '1' || tap == '2')
            set.add(tap == '1' ? One : Two);
        else
            set.takeBack(tap == 'a' ? One : Two);
    }
    return set;
}

std::string score(const Set& set) {
    return std::to_string(set.score(One)) + ":" + std::to_string(set.score(Two));
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// ---- How a score ends a set ----

// Each score of the set, 0 to 16 points a side, as the rules see it: '.' the set goes on
// before the deuce stage, 'D' the deuce stage, '1' or '2' the side that has won the set.
// Row a is side 1's points, column b side 2's.
const char* const scoreGrid[] = {
    "...........222222",  // 0
    "...........222222",  // 1
    "...........222222",  // 2
    "...........222222",  // 3
    "...........222222",  // 4
    "...........222222",  // 5
    "...........222222",  // 6
    "...........222222",  // 7
    "...........222222",  // 8
    "...........222222",  // 9
    "..........DD22222",  // 10
    "1111111111DDD2222",  // 11
    "11111111111DDD222",  // 12
    "111111111111DDD22",  // 13
    "1111111111111DDD2",  // 14
    "11111111111111DDD",  // 15
    "111111111111111DD",  // 16
};

char gridCell(std::int64_t a, std::int64_t b) {
    if (a < 0 || b < 0 || a > 16 || b > 16) return '?';
    return scoreGrid[a][b];
}

char cellOf(const Set& set) {
    if (auto r = set.result()) return r->winner == One ? '1' : '2';
    return set.deuce() ? 'D' : '.';
}

// Every sequence of up to eight points and take-backs from 9 : 9 and from 10 : 10, stopping
// where the set ends (the board takes no point then): after each move the set stands where
// the grid says for its score, whatever came before; and it is the set its standing points
// make when played forward from 0 : 0.
TEST(SetRules, AfterEveryMoveTheSetIsWhatItsScoreSays) {
    for (const std::string& start : {repeat("12", 9), repeat("12", 10)}) {
        std::vector<std::pair<std::string, Set>> todo = {{start, played(start)}};
        std::size_t sequences = 0;
        while (!todo.empty()) {
            auto [taps, set] = todo.back();
            todo.pop_back();
            ++sequences;
            ASSERT_EQ(cellOf(set), gridCell(set.score(One), set.score(Two))) << taps << " at " << score(set);
            Set forward;
            for (Side s : set.points()) forward.add(s);
            ASSERT_EQ(cellOf(forward), cellOf(set)) << taps;
            ASSERT_EQ(forward.server(), set.server()) << taps;
            if (set.over() || taps.size() == start.size() + 8) continue;
            for (char move : std::string("12ab")) {
                Set next = set;
                bool moved = move == '1' || move == '2' ? (next.add(move == '1' ? One : Two), true)
                                                        : next.takeBack(move == 'a' ? One : Two);
                if (moved) todo.push_back({taps + move, next});
            }
        }
        EXPECT_GT(sequences, 10'000u) << "from " << score(played(start));
    }
}

struct EndCase {
    const char* what;
    std::string taps;
    const char* score;
    std::optional<SetResult> result;
    bool deuce;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class SetEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(SetEnds, ExactlyWhenASideHasElevenAndALeadOfTwoOrTheCap) {
    const EndCase& c = GetParam();
    Set set = played(c.taps);
    EXPECT_EQ(score(set), c.score);
    EXPECT_EQ(set.result(), c.result);
    EXPECT_EQ(set.deuce(), c.deuce);
}

const std::string tenAll = repeat("12", 10);

INSTANTIATE_TEST_SUITE_P(
    Scores, SetEnds,
    ::testing::Values(
        EndCase{"eleven to nine", repeat("12", 9) + "11", "11:9", SetResult{One, SetEnd::Regular}, false},
        EndCase{"eleven to nil for side two", repeat("2", 11), "0:11", SetResult{Two, SetEnd::Regular},
                false},
        EndCase{"eleven to ten starts nothing", tenAll + "1", "11:10", std::nullopt, true},
        EndCase{"ten all is the deuce stage", tenAll, "10:10", std::nullopt, true},
        EndCase{"twelve to ten", tenAll + "11", "12:10", SetResult{One, SetEnd::Regular}, false},
        EndCase{"thirteen to eleven for side two", tenAll + "2122", "11:13", SetResult{Two, SetEnd::Regular},
                false},
        EndCase{"the cap one point ahead", repeat("12", 20) + "1", "21:20", SetResult{One, SetEnd::Cap},
                false},
        EndCase{"the cap for side two", repeat("12", 20) + "2", "20:21", SetResult{Two, SetEnd::Cap}, false},
        // Whatever came before: a score ends the set, or does not, by itself.
        EndCase{"eleven to ten taken back to eleven to nine", tenAll + "1b", "11:9",
                SetResult{One, SetEnd::Regular}, false},
        EndCase{"eleven to ten taken back to ten all", tenAll + "1a", "10:10", std::nullopt, true},
        EndCase{"eleven all taken back to two to nil", repeat("12", 11) + repeat("ab", 11) + "11", "2:0",
                std::nullopt, false},
        EndCase{"eleven to ten taken back to ten to eight", tenAll + "1abb", "10:8", std::nullopt, false},
        EndCase{"eight to ten", tenAll + "aa", "8:10", std::nullopt, false},
        EndCase{"twelve all taken back to ten to eleven", repeat("12", 12) + "aa", "10:12",
                SetResult{Two, SetEnd::Regular}, false}),
    [](const auto& info) { return testing_support::caseName(info.param.what); });

TEST(SetRules, NoSetEndsAndThereIsNoDeuceStageWhenASetIsPlayedToAnotherCount) {
    SetRules fifteen;
    fifteen.pointsToWin = 15;
    Set set = played(repeat("1", 11) + tenAll, fifteen);
    EXPECT_FALSE(set.over());
    EXPECT_FALSE(set.deuce());
    EXPECT_FALSE(set.setPoint(One));
    // And the service goes on changing every two points.
    EXPECT_EQ(set.service().handOvers, 15);
}

TEST(SetRules, AScoreNoSetReachesIsStillJudgedWithoutOverflow) {
    using app::rules::setResult;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(setResult(most, least), (SetResult{One, SetEnd::Regular}));
    EXPECT_EQ(setResult(least, most), (SetResult{Two, SetEnd::Regular}));
    EXPECT_EQ(setResult(most, most), (SetResult{One, SetEnd::Cap}));
    EXPECT_EQ(setResult(least, least), std::nullopt);
    Set set(SetRules{}, {most, 3}, {});
    set.add(One);
    EXPECT_EQ(set.score(One), most);
}

// ---- Service and places ----

struct ServiceCase {
    std::int64_t points;
    std::int64_t handOvers, serveDo;
};

class ServiceAfter : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceAfter, ChangesEveryTwoPointsAndEveryPointFromTenAll) {
    Service s = app::rules::serviceAfter(GetParam().points);
    EXPECT_EQ(s.handOvers, GetParam().handOvers);
    EXPECT_EQ(s.serveDo, GetParam().serveDo);
}

INSTANTIATE_TEST_SUITE_P(Points, ServiceAfter,
                         ::testing::Values(ServiceCase{0, 0, 0}, ServiceCase{1, 0, 1}, ServiceCase{2, 1, 0},
                                           ServiceCase{3, 1, 1}, ServiceCase{19, 9, 1},
                                           ServiceCase{20, 10, 0}, ServiceCase{21, 11, 0},
                                           ServiceCase{22, 12, 0}, ServiceCase{40, 30, 0}),
                         [](const auto& info) { return "After" + std::to_string(info.param.points); });

// Doubles, side 1 serving first: who serves, and whether each side's players stand the other
// way round from the start, after each point of a set played forward.
TEST(SetRules, DoublesPlayersChangePlacesWithTheService) {
    SetRules doubles;
    doubles.doubles = true;
    doubles.firstServer = One;
    struct Step {
        const char* taps;
        Side server;
        bool oneSwapped, twoSwapped;
    };
    const Step steps[] = {
        {"", One, false, false},
        {"1", One, false, false},
        {"12", Two, true, false},
        {"121", Two, true, false},
        {"1212", One, true, true},
        {"121212", Two, false, true},
        {"12121212", One, false, false},
        // From 10 : 10 every point changes the service and moves the side that served.
        {"12121212121212121212", One, true, true},  // 10 : 10, ten changes
        {"121212121212121212121", Two, false, true},
        {"1212121212121212121212", One, false, false},
    };
    for (const Step& s : steps) {
        Set set = played(s.taps, doubles);
        EXPECT_EQ(set.server(), s.server) << s.taps;
        EXPECT_EQ(set.receiver(), app::rules::other(s.server)) << s.taps;
        EXPECT_EQ(set.placesSwapped(One), s.oneSwapped) << s.taps;
        EXPECT_EQ(set.placesSwapped(Two), s.twoSwapped) << s.taps;
    }
}

TEST(SetRules, WithoutAFirstServerNobodyServesAndNobodyMoves) {
    SetRules doubles;
    doubles.doubles = true;
    Set set = played("1212", doubles);
    EXPECT_EQ(set.server(), std::nullopt);
    EXPECT_FALSE(set.placesSwapped(One));
    EXPECT_FALSE(set.placesSwapped(Two));
    EXPECT_EQ(set.service().serveDo, 0);
}

// ---- Take-backs ----

TEST(SetRules, ATakeBackRemovesTheSidesLastStandingPoint) {
    Set set = played("1121");
    ASSERT_TRUE(set.takeBack(Two));
    EXPECT_EQ(set.points(), (std::vector<Side>{One, One, One}));
    EXPECT_FALSE(set.takeBack(Two)) << "side 2 has no point left";
    EXPECT_EQ(set.lastPoint(), One);
    // A set that opened on a score takes back points whose order nobody knows.
    Set opened(SetRules{}, {3, 1}, {One});
    EXPECT_TRUE(opened.takeBack(Two));
    EXPECT_EQ(score(opened), "3:0");
    EXPECT_EQ(opened.lastPoint(), One);
}

// Reopening an ended set takes back its deciding point: the set then stands exactly as it
// did before that point, whichever way it ended.
TEST(SetRules, ReopeningASetTakesBackTheDecidingPointAndNothingElse) {
    struct Case {
        const char* what;
        std::string taps;  // up to the deciding point, which the case adds
        char deciding;
    };
    const Case cases[] = {
        {"eleven to nine", repeat("12", 9) + "1", '1'},
        {"eleven to nil by side two", repeat("2", 10), '2'},
        {"a lead of two from ten all", tenAll + "1", '1'},
        {"a lead of two after deuces", tenAll + "12122", '2'},
        {"the cap", repeat("12", 20), '1'},
        {"after a take-back", repeat("1", 9) + "2b1", '1'},
    };
    SetRules rules;
    rules.doubles = true;
    rules.firstServer = Two;
    rules.lastPossibleSet = true;
    for (const Case& c : cases) {
        const Set before = played(c.taps, rules);
        ASSERT_FALSE(before.over()) << c.what;
        Set set = before;
        set.add(c.deciding == '1' ? One : Two);
        ASSERT_TRUE(set.over()) << c.what;
        EXPECT_TRUE(set.reopen()) << c.what;
        EXPECT_EQ(set, before) << c.what << ": " << score(set);
        EXPECT_EQ(set.service().serveDo, before.service().serveDo) << c.what;
        EXPECT_EQ(set.server(), before.server()) << c.what;
        EXPECT_EQ(set.deuce(), before.deuce()) << c.what;
        EXPECT_EQ(set.endsChangedAt(), before.endsChangedAt()) << c.what;
        EXPECT_EQ(set.placesSwapped(One), before.placesSwapped(One)) << c.what;
        EXPECT_EQ(set.placesSwapped(Two), before.placesSwapped(Two)) << c.what;
    }
    // A set whose points came in an order nobody knows reopens by its winner's count.
    Set opened(SetRules{}, {11, 4}, {});
    EXPECT_TRUE(opened.reopen());
    EXPECT_EQ(score(opened), "10:4");
    Set inPlay = played("1212");
    EXPECT_FALSE(inPlay.reopen()) << "a set in play has no deciding point";
    EXPECT_EQ(score(inPlay), "2:2");
}

TEST(SetRules, EveryChangeRaisesTheRevision) {
    Set set;
    const auto start = set.revision();
    set.add(One);
    set.takeBack(One);
    EXPECT_FALSE(set.takeBack(One));
    EXPECT_EQ(set.revision(), start + 2);
}

// ---- Set point ----

TEST(SetRules, ASetPointIsANextPointThatWinsTheSet) {
    struct Case {
        std::string taps;
        bool one, two;
    };
    const Case cases[] = {
        {repeat("1", 10), true, false},
        {repeat("12", 9) + "1", true, false},
        {tenAll, false, false},
        {tenAll + "1", true, false},
        {repeat("12", 20), true, true},
        {repeat("1", 11), false, false},
        {repeat("12", 9) + "2", false, true},
        {repeat("12", 5), false, false},
    };
    for (const Case& c : cases) {
        Set set = played(c.taps);
        EXPECT_EQ(set.setPoint(One), c.one) << score(set);
        EXPECT_EQ(set.setPoint(Two), c.two) << score(set);
    }
}

// ---- The change of ends in the last possible set ----

struct EndsCase {
    const char* what;
    std::string taps;
    std::optional<std::int64_t> changedAt;
    std::optional<Side> receivingPair;  // doubles, side 1 serving first
};
void PrintTo(const EndsCase& c, std::ostream* os) { *os << c.what; }

class ChangeOfEnds : public ::testing::TestWithParam<EndsCase> {};

TEST_P(ChangeOfEnds, ComesWhenASideFirstReachesFive) {
    SetRules last;
    last.lastPossibleSet = true;
    last.doubles = true;
    last.firstServer = One;
    Set set = played(GetParam().taps, last);
    EXPECT_EQ(set.endsChangedAt(), GetParam().changedAt);
    EXPECT_EQ(set.receivingOrderChanged(), GetParam().receivingPair);
    SetRules notLast = last;
    notLast.lastPossibleSet = false;
    EXPECT_EQ(played(GetParam().taps, notLast).endsChangedAt(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ChangeOfEnds,
    ::testing::Values(EndsCase{"four all", "12121212", std::nullopt, std::nullopt},
                      // After 5 points the service has changed hands twice: side 1 serves, side 2 receives.
                      EndsCase{"five to nil", "11111", 5, Two}, EndsCase{"five to one", "111112", 5, Two},
                      // After 9 points the service has changed hands four times: side 2 receives.
                      EndsCase{"four all then side two", "121212122", 9, Two},
                      // After 7, three times: side 2 serves and side 1 receives.
                      EndsCase{"five to two", "1112121", 7, One},
                      EndsCase{"taken back below five", "11111a", std::nullopt, std::nullopt},
                      // Side 1's fifth point taken back: side 2 reached 5 first, at 4 : 5.
                      EndsCase{"taken back and reached by the other side", "1111122222a2", 9, Two},
                      EndsCase{"side two's point taken back at five", "111112b", 5, Two}),
    [](const auto& info) { return testing_support::caseName(info.param.what); });

}  // namespace
