#include "app/scoreboard/KeyHelp.h"

#include <utility>
#include <vector>

#include "app/scoreboard/ScoreKeys.h"
#include "engine/ElementBuilders.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

namespace {

constexpr engine::Color keyColour{0xff, 0x8a, 0x1f, 255};   // the accent
constexpr engine::Color whatColour{0xff, 0xff, 0xff, 255};  // text
constexpr float rowHeight = 52;
// Lower than two lines of text, so that a long row is made smaller instead of wrapped.
constexpr float lineHeight = 40;
constexpr float keysWidth = 560;
// In the tall layout the keys take half the width of a row.
constexpr float tallKeysShare = 0.5f;
constexpr float textSize = 22;
constexpr float gap = 24;

std::string joined(const std::vector<std::string>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += i + 1 == keys.size() ? " or " : ", ";
        out += app::scoreboard::keyLabel(keys[i]);
    }
    return out;
}

}  // namespace

void KeyHelp::bind(engine::Binder& b) {
    b.element("keyHelp", keyHelp_, engine::ElementKind::Panel);
    b.element("keyHelpRows", rows_);
}

void KeyHelp::awake() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const app::scoreboard::KeyUse& use : app::scoreboard::boardKeys())
        rows.emplace_back(joined(use.keys), use.what);
    rows.emplace_back("F1 or ?", "shows or hides this list");
    rows.emplace_back("Escape", "closes this list");
    // Rows in both layouts, whichever the scene stands in as it wakes.
    const float width = rows_->rectIn(engine::Layout::Wide).w;
    const float tallWidth = rows_->rectIn(engine::Layout::Tall).w;
    const float tallKeys = tallWidth * tallKeysShare - gap / 2;
    auto placed = [this](engine::Element& e, engine::Rect tall) {
        engine::build::tall(e, tall);
        e.setLayout(rows_->layout());
    };
    float y = 0;
    for (const auto& [keys, what] : rows) {
        const float top = y + (rowHeight - lineHeight) / 2;
        placed(engine::build::label(*rows_, {0, top, keysWidth, lineHeight}, keys, textSize, keyColour,
                                    engine::Align::Right, true),
               {0, top, tallKeys, lineHeight});
        placed(engine::build::label(*rows_, {keysWidth + gap, top, width - keysWidth - gap, lineHeight}, what,
                                    textSize, whatColour, engine::Align::Left),
               {tallKeys + gap, top, tallWidth - tallKeys - gap, lineHeight});
        y += rowHeight;
    }
}

void KeyHelp::update(double) {
    if (keyHelp_->visible() && runtime().backKeyDown()) keyHelp_->hide();
}

void KeyHelp::onKey(const std::string& key) {
    if (key == "F1" || key == "?") keyHelp_->setShown(!keyHelp_->shown());
}

}  // namespace app::scoreboard
