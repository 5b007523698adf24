#pragma once

// The live feeds' mark over the scoreboard: a small dot and one line along the bottom of either
// layout, in the look of the app's secondary text; the dot amber while the link is being made,
// green once it is, red on a refusal. The desktop's feed (backends/mqtt) and the browser's
// (backends/web) draw it as their overlay.

#include <memory>
#include <string>

#include "backends/shared/Overlay.h"

namespace shared {

class LiveMark {
public:
    enum class Tone { Waiting, Connected, Refused };

    LiveMark();

    // Shows `text` (nothing when empty) with the dot in `tone`; says whether anything changed.
    bool show(const std::string& text, Tone tone);
    const std::string& text() const;
    // The tree to draw, or null while the line is empty.
    const engine::Element* root() const;
    void setCanvas(engine::CanvasShape canvas);

private:
    std::unique_ptr<engine::Element> root_;
    engine::Element* text_ = nullptr;
    engine::Element* dot_ = nullptr;
};

}  // namespace shared
