#pragma once

// "Swap sides", for an umpire on the other side of the table: the screen then matches the
// table as seen from there. Turned (the wide layout) the board is mirrored left to right: the
// two sides' halves and their point buttons change places, and inside each half the elements
// are mirrored too (the serve marker and the set tally stay at the outer edge, text aligned to
// the left goes to the right, what holds to one edge of a grown canvas holds to the other, the
// serve arrows turn round). Upright (the tall layout) the two sides' halves and their point
// buttons change places top and bottom, each half as it is. Both layouts change together, so
// the board stands as chosen whichever way the phone is turned. Only the display changes: side
// 1 stays side 1 in the match record and on every button's handler, and the keys follow the
// board as shown.
//
// The choice holds for the rest of the app's run (every set reloads the scene) until it is
// pressed again.

#include <array>

#include "engine/Component.h"
namespace app::scoreboard {

class SideSwap final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    void awake() override;
    void update(double elapsedSeconds) override;

    void swapSides();
    bool swapped() const;

private:
    void swap();
    void pointArrows();

    engine::Element* btnClickSound_ = nullptr;
    engine::Element* button_ = nullptr;
    // Side 1's and side 2's of each pair: the halves, the add buttons, the minus buttons.
    std::array<engine::Element*, 6> swapped_{};
    // The serve arrows: both sides' left ones, then their right ones.
    std::array<engine::Element*, 4> arrows_{};
};

}  // namespace app::scoreboard
