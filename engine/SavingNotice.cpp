#include "engine/SavingNotice.h"

#include "engine/ElementBuilders.h"

namespace engine {

namespace {

// A strip along the bottom edge, where the scenes keep no controls, in the app's colour for
// what is going wrong and its small print.
constexpr float stripHeight = 32;
constexpr Color danger{0xd6, 0x45, 0x45, 255};
constexpr Color onDanger{0xff, 0xff, 0xff, 255};
constexpr float textSize = 20;
constexpr float inset = 16;

}  // namespace

SavingNotice::SavingNotice(Runtime* runtime) : layer_("", runtime) {
    auto strip = std::make_unique<Element>(ElementKind::Panel, "");
    strip->setRect({0, canvasHeight - stripHeight, canvasWidth, stripHeight});
    build::tall(*strip, {0, canvasWidth - stripHeight, canvasHeight, stripHeight});
    strip->setAnchors({0, 1, 1, 1});
    strip->setBackground(danger);
    auto line = std::make_unique<Element>(ElementKind::Label, "");
    line->setRect({inset, 0, canvasWidth - 2 * inset, stripHeight});
    build::tall(*line, {inset, 0, canvasHeight - 2 * inset, stripHeight});
    line->setAnchors({0, 0, 1, 0});
    line->setFontSize(textSize);
    line->setTextColor(onDanger);
    line->setAlign(Align::Centre);
    line_ = &strip->addChild(std::move(line));
    strip->hide();
    strip_ = &layer_.adopt(std::move(strip));
}

void SavingNotice::setCanvas(CanvasShape canvas) { build::setCanvas(layer_.root(), canvas); }

bool SavingNotice::shown() const { return strip_->shown(); }

const std::string& SavingNotice::text() const { return line_->text(); }

SavingNotice::Change SavingNotice::follow(const std::string& reason) {
    if (reason.empty()) {
        if (!shown()) return Change::None;
        strip_->hide();
        line_->setText("");
        return Change::Gone;
    }
    std::string text = words_.lead + reason;
    if (shown() && text == line_->text()) return Change::None;
    Change change = shown() ? Change::Reworded : Change::Shown;
    line_->setText(std::move(text));
    strip_->show();
    return change;
}

}  // namespace engine
