#include "app/scoreboard/KeyHelp.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/scoreboard/ScoreKeys.h"
#include "engine/ElementBuilders.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

namespace {

constexpr engine::Color keyColour{0xff, 0x8a, 0x1f, 255};   // the accent
constexpr engine::Color whatColour{0xff, 0xff, 0xff, 255};  // text
// The tallest a row gets; more rows than fit share the rows' height.
constexpr float mostRowHeight = 52;
// Lower than two lines of text, so that a long row is made smaller instead of wrapped.
constexpr float mostLineHeight = 40;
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
    const engine::Rect wide = rows_->rectIn(engine::Layout::Wide);
    const engine::Rect tall = rows_->rectIn(engine::Layout::Tall);
    const float tallKeys = tall.w * tallKeysShare - gap / 2;
    auto rowHeight = [&](const engine::Rect& box) {
        return std::min(mostRowHeight, box.h / static_cast<float>(rows.size()));
    };
    const float wideRow = rowHeight(wide), tallRow = rowHeight(tall);
    const float wideLine = std::min(mostLineHeight, wideRow), tallLine = std::min(mostLineHeight, tallRow);
    auto placed = [this](engine::Element& e, engine::Rect tall) {
        engine::build::tall(e, tall);
        e.setLayout(rows_->layout());
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [keys, what] = rows[i];
        const float top = static_cast<float>(i) * wideRow + (wideRow - wideLine) / 2;
        const float tallTop = static_cast<float>(i) * tallRow + (tallRow - tallLine) / 2;
        placed(engine::build::label(*rows_, {0, top, keysWidth, wideLine}, keys, textSize, keyColour,
                                    engine::Align::Right, true),
               {0, tallTop, tallKeys, tallLine});
        placed(engine::build::label(*rows_, {keysWidth + gap, top, wide.w - keysWidth - gap, wideLine}, what,
                                    textSize, whatColour, engine::Align::Left),
               {tallKeys + gap, tallTop, tall.w - tallKeys - gap, tallLine});
    }
}

void KeyHelp::update(double) {
    if (keyHelp_->visible() && runtime().backKeyDown()) keyHelp_->hide();
}

void KeyHelp::onKey(const std::string& key) {
    if (key == "F1" || key == "?") keyHelp_->setShown(!keyHelp_->shown());
}

}  // namespace app::scoreboard
