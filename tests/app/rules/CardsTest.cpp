#include "app/rules/Cards.h"

#include <gtest/gtest.h>

namespace {

using app::rules::Card;

TEST(Cards, AWarningThenOneThenTwoPenaltyPointsThenTheReferee) {
    struct Case {
        std::int64_t before;
        Card card;
        std::int64_t points;
        const char* key;
        const char* title;
    };
    const Case cases[] = {
        {0, Card::Yellow, 0, "yellow", "YELLOW"},
        {1, Card::YellowRedOne, 1, "yellowRed1", "YELLOW + RED, 1 POINT"},
        {2, Card::YellowRedTwo, 2, "yellowRed2", "YELLOW + RED, 2 POINTS"},
        {3, Card::Referee, 0, "referee", "REFEREE"},
        {7, Card::Referee, 0, "referee", "REFEREE"},
        {-1, Card::Yellow, 0, "yellow", "YELLOW"},  // a damaged count is none
    };
    for (const Case& c : cases) {
        const Card card = app::rules::cardFor(c.before);
        EXPECT_EQ(card, c.card) << c.before;
        EXPECT_EQ(app::rules::penaltyPoints(card), c.points) << c.before;
        EXPECT_STREQ(app::rules::cardKey(card), c.key) << c.before;
        EXPECT_STREQ(app::rules::cardTitle(card), c.title) << c.before;
        EXPECT_EQ(app::rules::cardOfKey(c.key), card) << c.key;
    }
    EXPECT_EQ(app::rules::cardOfKey("red"), std::nullopt);
    EXPECT_EQ(app::rules::cardOfKey(""), std::nullopt);
}

}  // namespace
