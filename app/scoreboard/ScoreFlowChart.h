#pragma once

// The score-flow charts of a match's result: for every set played, a small chart of the
// running difference of the score, point by point, from the set's point history (side 1's
// lead above the middle line, side 2's below it). Built from panels each time a result screen
// opens, so that every renderer draws it and the shared picture holds it. The final result
// screen draws them through the component ScoreFlowChart; an archived match's view through
// ScoreFlowCharts of its own, with the archived names.

#include <array>
#include <string>

#include "engine/Component.h"
namespace app::scoreboard {

// The charts and their legend on a scene: flowChart1..7 beside the set rows' point history
// (finalSetNAScore, finalSetNBScore) and score (scoreShareN), flowLegend1 and flowLegend2.
class ScoreFlowCharts {
public:
    void bind(engine::Binder& b);
    // Draws every set's chart from the rows' texts as they stand, and the legend's names.
    void draw(const std::string& nameOne, const std::string& nameTwo);

    static constexpr engine::Color aheadOne{0xff, 0x8a, 0x1f, 255};  // side 1 leads: the accent
    static constexpr engine::Color aheadTwo{0x6f, 0xb1, 0xff, 255};  // side 2 leads: a light blue

private:
    std::array<engine::Element*, 7> charts_{};
    std::array<engine::Element*, 7> rowsA_{};
    std::array<engine::Element*, 7> rowsB_{};
    std::array<engine::Element*, 7> scores_{};
    engine::Element* legendOne_ = nullptr;
    engine::Element* legendTwo_ = nullptr;
};

// The final result screen's charts, drawn with the match record's names as the screen opens.
class ScoreFlowChart final : public engine::Component {
public:
    void bind(engine::Binder& b) override { charts_.bind(b); }
    void onEnable() override;

    static constexpr engine::Color aheadOne = ScoreFlowCharts::aheadOne;
    static constexpr engine::Color aheadTwo = ScoreFlowCharts::aheadTwo;

private:
    ScoreFlowCharts charts_;
};

}  // namespace app::scoreboard
