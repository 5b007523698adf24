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
constexpr float textSize = 22;
// Turned, the keys and what they do stand side by side, each in a box of two lines, so that a
// long row wraps instead of being made smaller.
constexpr float rowHeight = 64;
constexpr float twoLines = 60;
constexpr float keysWidth = 520;
constexpr float gap = 24;
// Upright, what they do stands under the keys, each on a line of the row's whole width.
constexpr float tallLine = 30;
constexpr float tallRowHeight = 72;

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
    // In a browser the page listens for a gamepad only from then on (a page that listens has the
    // browser poll for gamepads all the time).
    rows.emplace_back("F1 or ?", "shows or hides this list, and listens for a gamepad");
    rows.emplace_back("Escape", "closes this list");
    // Rows in both layouts, whichever the scene stands in as it wakes.
    const float width = rows_->rectIn(engine::Layout::Wide).w;
    const float tallWidth = rows_->rectIn(engine::Layout::Tall).w;
    // Upright every line starts at the left.
    auto placed = [this](engine::Element& e, engine::Rect tall) {
        engine::LayoutValues other;
        other.rect = tall;
        if (e.align() != engine::Align::Left) other.align = engine::Align::Left;
        e.setOtherLayoutValues(other);
        e.setLayout(rows_->layout());
    };
    float y = 0, tallY = 0;
    for (const auto& [keys, what] : rows) {
        const float top = y + (rowHeight - twoLines) / 2;
        placed(engine::build::label(*rows_, {0, top, keysWidth, twoLines}, keys, textSize, keyColour,
                                    engine::Align::Right, true),
               {0, tallY, tallWidth, tallLine});
        placed(engine::build::label(*rows_, {keysWidth + gap, top, width - keysWidth - gap, twoLines}, what,
                                    textSize, whatColour, engine::Align::Left),
               {0, tallY + tallLine, tallWidth, tallLine});
        y += rowHeight;
        tallY += tallRowHeight;
    }
}

void KeyHelp::update(double) {
    if (keyHelp_->visible() && runtime().backKeyDown()) keyHelp_->hide();
}

void KeyHelp::onKey(const std::string& key) {
    if (key == "F1" || key == "?") keyHelp_->setShown(!keyHelp_->shown());
}

}  // namespace app::scoreboard
