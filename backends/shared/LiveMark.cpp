#include "backends/shared/LiveMark.h"

namespace shared {

namespace {

constexpr engine::Rect markRect{16, 704, 1248, 16};
constexpr engine::Rect tallMarkRect{16, 1264, 688, 16};  // along the bottom of the tall layout
constexpr float markTextSize = 13;
constexpr engine::Color connectedColour{0x3d, 0xd6, 0x8c, 255};
constexpr engine::Color waitingColour{0xff, 0xb0, 0x3b, 255};
constexpr engine::Color refusedColour{0xff, 0x5a, 0x4f, 255};

engine::Color colourOf(LiveMark::Tone tone) {
    switch (tone) {
        case LiveMark::Tone::Connected: return connectedColour;
        case LiveMark::Tone::Refused: return refusedColour;
        case LiveMark::Tone::Waiting: break;
    }
    return waitingColour;
}

}  // namespace

LiveMark::LiveMark() {
    root_ = std::make_unique<engine::Element>(engine::ElementKind::Object, "liveMark");
    root_->setRect({0, 0, engine::canvasWidth, engine::canvasHeight});
    build::tall(*root_, {0, 0, engine::canvasHeight, engine::canvasWidth});
    dot_ = &build::mark(*root_, {markRect.x, markRect.y + 3, 10, 10}, "dot", waitingColour);
    build::tall(*dot_, {tallMarkRect.x, tallMarkRect.y + 3, 10, 10});
    dot_->setAnchors({0, 1, 0, 1});
    text_ = &build::label(*root_, {markRect.x + 16, markRect.y, markRect.w - 16, markRect.h}, "",
                          markTextSize, look::secondary, engine::Align::Left);
    build::tall(*text_, {tallMarkRect.x + 16, tallMarkRect.y, tallMarkRect.w - 16, tallMarkRect.h});
    // Along the bottom edge of a canvas grown taller or wider.
    text_->setAnchors({0, 1, 1, 1});
}

bool LiveMark::show(const std::string& text, Tone tone) {
    const engine::Color dot = colourOf(tone);
    if (text == text_->text() && dot == dot_->textColor()) return false;
    text_->setText(text);
    dot_->setTextColor(dot);
    return true;
}

const std::string& LiveMark::text() const { return text_->text(); }

const engine::Element* LiveMark::root() const { return text_->text().empty() ? nullptr : root_.get(); }

void LiveMark::setCanvas(engine::CanvasShape canvas) { build::setCanvas(*root_, canvas); }

}  // namespace shared
