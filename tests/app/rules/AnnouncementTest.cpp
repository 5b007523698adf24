#include "app/rules/Announcement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::rules::announcement;
using app::rules::Set;
using app::rules::SetRules;
using app::rules::Side;
using app::rules::Stake;

Set played(const std::string& points, SetRules rules) {
    Set set(rules);
    for (char p : points) set.add(p == '1' ? Side::One : Side::Two);
    return set;
}

TEST(Announcement, SaysTheScoreSideOneFirstThenWhoServesOrWhatTheSetsEndWon) {
    SetRules annServes;
    annServes.firstServer = Side::One;
    SetRules nobodyServes;
    struct Case {
        std::string points;
        SetRules rules;
        Stake won;
        std::string said;
    };
    const Case cases[] = {
        {"", annServes, Stake::Set, "ANN 0, BOB 0, ANN to serve"},
        {"12111212", annServes, Stake::Set, "ANN 5, BOB 3, ANN to serve"},
        {"11", annServes, Stake::Set, "ANN 2, BOB 0, BOB to serve"},
        {"12", nobodyServes, Stake::Set, "ANN 1, BOB 1"},
        {"11111111111", annServes, Stake::Set, "ANN 11, BOB 0, ANN wins the set"},
        {"22222222222", annServes, Stake::Match, "ANN 0, BOB 11, BOB wins the match"},
        {"1212121212121212121211", nobodyServes, Stake::Set, "ANN 12, BOB 10, ANN wins the set"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(announcement({"ANN", "BOB"}, played(c.points, c.rules), c.won), c.said);
}

TEST(Announcement, NamesASideWithoutANameByItsNumber) {
    SetRules rules;
    rules.firstServer = Side::Two;
    EXPECT_EQ(announcement({"", ""}, played("1", rules)), "side 1 1, side 2 0, side 2 to serve");
}

}  // namespace
