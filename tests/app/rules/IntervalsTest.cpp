#include "app/rules/Intervals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::rules::Set;
using app::rules::SetRules;
using app::rules::Side;

// The towelling moments of a set played point by point: after which points the players may
// towel ('T'), and not ('.').
std::string moments(const std::string& points, bool lastPossibleSet) {
    SetRules rules;
    rules.firstServer = Side::One;
    rules.lastPossibleSet = lastPossibleSet;
    Set set(rules);
    std::string out = app::rules::towellingMoment(set) ? "T" : ".";
    for (char p : points) {
        set.add(p == '1' ? Side::One : Side::Two);
        out += app::rules::towellingMoment(set) ? "T" : ".";
    }
    return out;
}

TEST(Intervals, TowellingAfterEverySixPointsAndAtTheChangeOfEndsInTheLastSet) {
    struct Case {
        const char* what;
        std::string points;
        bool last;
        std::string moments;
    };
    const Case cases[] = {
        {"every six points", "121212121212", false, "......T.....T"},
        {"a set won at the 12th point has no towel", std::string(10, '1') + "21", false, "......T......"},
        {"the last set: at 5 points of a side too", "1111122", true, ".....TT."},
        {"the last set: the change of ends at the 6th point", "111121", true, "......T"},
        {"not the last set: no change of ends", "11111", false, "......"},
        {"from deuce, every six", std::string(10, '1') + std::string(10, '2') + "1212", false,
         "......T.....T.....T.....T"},
    };
    for (const Case& c : cases) EXPECT_EQ(moments(c.points, c.last), c.moments) << c.what;
}

}  // namespace
