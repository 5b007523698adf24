#include "app/rules/Announcement.h"

#include <gtest/gtest.h>

#include <string>

#include "app/rules/Expedite.h"

namespace {

using app::rules::announcement;
using app::rules::CallNotes;
using app::rules::Card;
using app::rules::Set;
using app::rules::SetRules;
using app::rules::Side;
using app::rules::Stake;

Set played(const std::string& points, SetRules rules) {
    Set set(rules);
    for (char p : points) set.add(p == '1' ? Side::One : Side::Two);
    return set;
}

SetRules serving(Side first, bool doubles = false) {
    SetRules rules;
    rules.firstServer = first;
    rules.doubles = doubles;
    return rules;
}

struct CallCase {
    const char* what;
    std::string points;
    SetRules rules;
    Stake won;
    CallNotes notes;
    std::string said;
};

void expectCalls(const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases)
        EXPECT_EQ(announcement({"ANN", "BOB"}, played(c.points, c.rules), c.won, c.notes), c.said) << c.what;
}

TEST(Announcement, CallsTheServersPointsFirstThenWhoServesOrWhatTheSetsEndWon) {
    expectCalls({
        {"before the first point", "", serving(Side::One), Stake::Set, {}, "ANN 0, BOB 0, ANN to serve"},
        {"side 1 serves", "12111212", serving(Side::One), Stake::Set, {}, "ANN 5, BOB 3, ANN to serve"},
        {"side 2 serves", "11", serving(Side::One), Stake::Set, {}, "BOB 0, ANN 2, BOB to serve"},
        {"side 2 serves first", "1", serving(Side::Two), Stake::Set, {}, "BOB 0, ANN 1, BOB to serve"},
        {"deuce, every point",
         "12121212121212121212"
         "1",
         serving(Side::One),
         Stake::Set,
         {},
         "BOB 10, ANN 11, BOB to serve"},
        {"nobody serves", "12", SetRules{}, Stake::Set, {}, "ANN 1, BOB 1"},
        {"the set to side 1",
         "11111111111",
         serving(Side::One),
         Stake::Set,
         {},
         "ANN 11, BOB 0, ANN wins the set"},
        {"the match to side 2",
         "22222222222",
         serving(Side::One),
         Stake::Match,
         {},
         "BOB 11, ANN 0, BOB wins the match"},
        {"the set from deuce",
         "1212121212121212121211",
         SetRules{},
         Stake::Set,
         {},
         "ANN 12, BOB 10, ANN wins the set"},
        {"won by side 2 from deuce",
         std::string(10, '2') + std::string(10, '1') + "22",
         serving(Side::One),
         Stake::Set,
         {},
         "BOB 12, ANN 10, BOB wins the set"},
    });
}

TEST(Announcement, NamesTheServingPlayerInDoubles) {
    CallNotes clara;
    clara.server = "CLARA";
    CallNotes dan;
    dan.server = "DAN";
    expectCalls({
        {"side 1's second player", "1", serving(Side::One, true), Stake::Set, clara,
         "ANN 1, BOB 0, CLARA to serve"},
        {"side 2's player", "111", serving(Side::One, true), Stake::Set, dan, "BOB 0, ANN 3, DAN to serve"},
        {"no player at the set's end", "11111111111", serving(Side::One, true), Stake::Set, clara,
         "ANN 11, BOB 0, ANN wins the set"},
    });
}

TEST(Announcement, CallsTheExpediteSystemServiceEveryPointAndItsStart) {
    SetRules expedite = serving(Side::One);
    expedite.expedite = app::rules::expediteFromTheStart;
    SetRules fromFive = serving(Side::One);
    fromFive.expedite = app::rules::ExpediteStart{5, 3};
    CallNotes starts;
    starts.expediteStarts = true;
    expectCalls({
        {"from the start, first point", "", expedite, Stake::Set, {}, "ANN 0, BOB 0, ANN to serve"},
        {"from the start, every point", "1", expedite, Stake::Set, {}, "BOB 0, ANN 1, BOB to serve"},
        {"from the start, two points", "12", expedite, Stake::Set, {}, "ANN 1, BOB 1, ANN to serve"},
        {"it comes in", "12112", fromFive, Stake::Set, starts, "Expedite system. BOB 2, ANN 3, BOB to serve"},
        {"the point after", "121121", fromFive, Stake::Set, {}, "ANN 4, BOB 2, ANN to serve"},
    });
}

TEST(Announcement, OpensWithTheCardJustGivenAndEndsWithAnAwardedMatch) {
    auto card = [](Side side, Card c) {
        CallNotes notes;
        notes.card = CallNotes::CardGiven{side, c};
        return notes;
    };
    CallNotes awarded;
    awarded.awarded = Side::Two;
    expectCalls({
        {"a warning", "12111212", serving(Side::One), Stake::Set, card(Side::One, Card::Yellow),
         "Yellow card, ANN. ANN 5, BOB 3, ANN to serve"},
        {"1 point", "121112122", serving(Side::One), Stake::Set, card(Side::One, Card::YellowRedOne),
         "Yellow and red card, ANN, 1 point to BOB. ANN 5, BOB 4, ANN to serve"},
        {"2 points", "1211121222", serving(Side::One), Stake::Set, card(Side::One, Card::YellowRedTwo),
         "Yellow and red card, ANN, 2 points to BOB. BOB 5, ANN 5, BOB to serve"},
        {"the referee", "12111212", serving(Side::One), Stake::Set, card(Side::Two, Card::Referee),
         "BOB referred to the referee. ANN 5, BOB 3, ANN to serve"},
        {"a penalty point that ends the set", std::string(10, '2') + "12", serving(Side::One), Stake::Set,
         card(Side::One, Card::YellowRedOne),
         "Yellow and red card, ANN, 1 point to BOB. BOB 11, ANN 1, BOB wins the set"},
        {"awarded", "12111212", serving(Side::One), Stake::Set, awarded,
         "BOB 3, ANN 5, the match is awarded to BOB"},
    });
}

TEST(Announcement, NamesASideWithoutANameByItsNumber) {
    SetRules rules;
    rules.firstServer = Side::Two;
    EXPECT_EQ(announcement({"", ""}, played("1", rules)), "side 2 0, side 1 1, side 2 to serve");
}

}  // namespace
