#pragma once

// "Swap sides": mirrors the board left to right, so that the screen matches the table when
// the umpire sits on the other side of it. The two sides' halves and their point buttons
// change places, and inside each half the elements are mirrored too (the serve marker and
// the set tally stay at the outer edge, text aligned to the left goes to the right, the serve
// arrows turn round). Only the display changes: side 1 stays side 1 in the match record and
// on every button's handler, and the keys follow the board as shown.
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

    void swapSides();
    bool swapped() const;

private:
    void mirror();

    engine::Element* btnClickSound_ = nullptr;
    engine::Element* button_ = nullptr;
    std::array<engine::Element*, 6> mirrored_{};
};

}  // namespace app::scoreboard
