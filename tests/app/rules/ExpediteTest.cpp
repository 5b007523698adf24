#include "app/rules/Expedite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::rules::BallInPlay;
using app::rules::ExpediteStart;
using app::rules::Set;
using app::rules::SetRules;
using app::rules::Side;

constexpr std::int64_t minuteUs = 60 * 1'000'000;

Set played(const std::string& points, SetRules rules) {
    Set set(rules);
    for (char p : points) set.add(p == '1' ? Side::One : Side::Two);
    return set;
}

SetRules annServes(bool doubles = false) {
    SetRules rules;
    rules.firstServer = Side::One;
    rules.doubles = doubles;
    return rules;
}

// The set's score played to a : b, side 1's points first.
std::string toScore(int a, int b) { return std::string(a, '1') + std::string(b, '2'); }

TEST(Expedite, IsDueAfterTenMinutesPlayUnlessBothSidesHaveNinePoints) {
    struct Case {
        int a, b;
        std::int64_t playUs;
        bool due;
    };
    const Case cases[] = {
        {0, 0, 10 * minuteUs - 1, false}, {0, 0, 10 * minuteUs, true},   {5, 3, 12 * minuteUs, true},
        {8, 9, 10 * minuteUs, true},      {9, 8, 10 * minuteUs, true},   {10, 8, 10 * minuteUs, true},
        {9, 9, 10 * minuteUs, false},     {10, 9, 10 * minuteUs, false}, {10, 10, 30 * minuteUs, false},
        {11, 5, 10 * minuteUs, false},  // the set is over
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::rules::expediteDue(played(toScore(c.a, c.b), annServes()), c.playUs), c.due)
            << c.a << " : " << c.b << " after " << c.playUs << " us";
    SetRules already = annServes();
    already.expedite = ExpediteStart{4, 2};
    EXPECT_FALSE(app::rules::expediteDue(played("1122", already), 20 * minuteUs)) << "it is in already";
}

// Who serves once the system comes in: the server of the interrupted rally when the ball was
// in play, the receiver of the rally before when it was not; then the service changes hands
// every point.
TEST(Expedite, RestartsWithTheRightServerThenChangesServiceEveryPoint) {
    struct Case {
        const char* what;
        std::string points;
        BallInPlay ball;
        std::string servers;  // the server from the moment it comes in, point by point
    };
    const Case cases[] = {
        {"0 : 0, before the first point", "", BallInPlay::No, "1212"},
        {"0 : 0, the first rally interrupted", "", BallInPlay::Yes, "1212"},
        {"after one point of side 1's two, in play", "1", BallInPlay::Yes, "1212"},
        {"after one point of side 1's two, not in play", "1", BallInPlay::No, "2121"},
        {"after side 1's two, in play", "12", BallInPlay::Yes, "2121"},
        {"after side 1's two, not in play: side 2 received the rally before", "12", BallInPlay::No, "2121"},
        {"5 : 3, side 1 to serve its first of two, in play", "11121212", BallInPlay::Yes, "1212"},
        {"6 : 3, side 1 to serve its second of two, in play", "111212121", BallInPlay::Yes, "1212"},
        {"6 : 3, side 1 to serve its second of two, not in play", "111212121", BallInPlay::No, "2121"},
        {"11 : 10, not in play", std::string(10, '1') + std::string(10, '2') + "1", BallInPlay::No, "2121"},
        {"11 : 10, in play", std::string(10, '1') + std::string(10, '2') + "1", BallInPlay::Yes, "2121"},
    };
    for (const Case& c : cases) {
        Set set = played(c.points, annServes());
        SetRules rules = set.rules();
        rules.expedite = app::rules::expediteFrom(set, c.ball);
        Set under(rules, {set.score(Side::One), set.score(Side::Two)}, set.points());
        std::string servers;
        for (char p : std::string("1212")) {
            servers += *under.server() == Side::One ? '1' : '2';
            under.add(p == '1' ? Side::One : Side::Two);
        }
        EXPECT_EQ(servers, c.servers) << c.what;
    }
}

// The doubles order goes on as ever under the system: each hand-over makes the receiver the
// server, and the side that has just served changes its players' places.
TEST(Expedite, KeepsTheDoublesOrderOfServingAndReceiving) {
    SetRules rules = annServes(true);
    rules.expedite = app::rules::expediteFromTheStart;
    Set set(rules);
    std::string places;
    for (int point = 0; point < 4; ++point) {
        places += set.placesSwapped(Side::One) ? 'x' : '.';
        places += set.placesSwapped(Side::Two) ? 'x' : '.';
        places += ' ';
        set.add(Side::One);
    }
    // A1 serves to B1; B1 to A2 (side 1 swapped); A2 to B2 (side 2 swapped); B2 to A1.
    EXPECT_EQ(places, ".. x. xx .x ");
    EXPECT_EQ(set.service().serveDo, 0);
}

TEST(Expedite, TheThirteenthReturnScoresForTheReceiver) {
    EXPECT_FALSE(app::rules::returnsScore(0));
    EXPECT_FALSE(app::rules::returnsScore(12));
    EXPECT_TRUE(app::rules::returnsScore(13));
}

}  // namespace

// Once in, the system stays for the rest of the match: in its own set from where it came in,
// in every later set from the first point, and in none of the sets before.
TEST(Expedite, StaysInForTheRestOfTheMatch) {
    const app::rules::ExpediteSince since{3, ExpediteStart{14, 8}};
    struct Case {
        std::int64_t set;
        std::optional<ExpediteStart> runs;
    };
    const Case cases[] = {
        {1, std::nullopt},    {2, std::nullopt},    {3, ExpediteStart{14, 8}},
        {4, ExpediteStart{}}, {7, ExpediteStart{}},
    };
    for (const Case& c : cases) EXPECT_EQ(app::rules::expediteInSet(since, c.set), c.runs) << "set " << c.set;
}
