// The final result screen's score-flow chart: per set, the running difference point by point.

#include "app/scoreboard/ScoreFlowChart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/scoreboard/ScoreboardFixture.h"

using app::scoreboard::ScoreFlowChart;

namespace {

using scoreboard_testing::Scoreboard;

class ScoreFlowChartTest : public Scoreboard {
protected:
    // The chart's bars, left to right, as the lead they stand for: the height in steps of the
    // smallest bar, above the middle line for side 1 and below it for side 2.
    std::vector<int> bars(int set) {
        const engine::Element& chart = world.el("flowChart" + std::to_string(set));
        std::vector<int> out;
        if (chart.childCount() == 0) return out;
        float middle = chart.rect().h / 2;
        float unit = 0;
        for (std::size_t i = 1; i < chart.childCount(); ++i) {
            float h = chart.child(i)->rect().h;
            if (unit == 0 || h < unit) unit = h;
        }
        for (std::size_t i = 1; i < chart.childCount(); ++i) {
            const engine::Element& bar = *chart.child(i);
            int steps = static_cast<int>(bar.rect().h / unit + 0.5f);
            bool above = bar.rect().y + bar.rect().h <= middle;
            EXPECT_EQ(*bar.background(), above ? ScoreFlowChart::aheadOne : ScoreFlowChart::aheadTwo);
            out.push_back(above ? steps : -steps);
        }
        return out;
    }
};

TEST_F(ScoreFlowChartTest, DrawsEachSetsRunningLeadOnTheFinalResultScreen) {
    open({.sets = 3});
    // Set 1: side 1 leads by 1 and 2, side 2 draws level and goes ahead, the score is level
    // again and again, and side 2 takes the set 9 : 11.
    play(
        "11222121212121212"
        "212");
    ASSERT_TRUE(world.visible("resultDisplay"));
    world.script("tap resultOKBtn\nwait 0.4\nframes 1");
    play("11111111111");
    world.script("tap resultOKBtn\nwait 0.4\nframes 1");
    play("11111111111");
    world.script("tap resultOKBtn\nwait 0.4\nframes 1");
    ASSERT_TRUE(world.visible("shareScreen"));

    // A level score draws no bar.
    EXPECT_EQ(bars(1), (std::vector<int>{1, 2, 1, -1, -1, -1, -1, -1, -1, -1, -2, -1, -2}));
    EXPECT_EQ(bars(2), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(bars(3).size(), 11u);
    EXPECT_TRUE(bars(4).empty()) << "a set not played has no chart";
    EXPECT_EQ(world.text("flowLegend1"), "\u25b2 Ann");
    EXPECT_EQ(world.text("flowLegend2"), "\u25bc Bob");
}

TEST_F(ScoreFlowChartTest, APointTakenBackIsNotInTheChart) {
    open({.sets = 1});
    // Side 2's second point is taken back while side 1's is the last: the rows keep it.
    play(
        "1221b"
        "111111111");
    world.script("tap resultOKBtn\nwait 0.4\nframes 1");
    ASSERT_TRUE(world.visible("shareScreen"));
    EXPECT_EQ(bars(1), (std::vector<int>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
