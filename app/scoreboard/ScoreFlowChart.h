#pragma once

// The final result screen's score-flow chart: for every set played, a small chart of the
// running difference of the score, point by point, from the set's point history (side 1's
// lead above the middle line, side 2's below it). Built from panels each time the screen
// opens, so that every renderer draws it and the shared picture holds it.

#include <array>
#include <string>

#include "engine/Component.h"
namespace app::scoreboard {

class ScoreFlowChart final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void onEnable() override;

    static constexpr engine::Color aheadOne{0xff, 0x8a, 0x1f, 255};  // side 1 leads: the accent
    static constexpr engine::Color aheadTwo{0x6f, 0xb1, 0xff, 255};  // side 2 leads: a light blue

private:
    void draw(engine::Element& chart, const std::string& rowA, const std::string& rowB,
              const std::string& score);

    std::array<engine::Element*, 7> charts_{};
    std::array<engine::Element*, 7> rowsA_{};
    std::array<engine::Element*, 7> rowsB_{};
    std::array<engine::Element*, 7> scores_{};
    engine::Element* legendOne_ = nullptr;
    engine::Element* legendTwo_ = nullptr;
};

}  // namespace app::scoreboard
