#include "app/scoreboard/ScoreKeys.h"

#include <algorithm>
#include <cctype>

#include "app/scoreboard/gamePlayManager.h"
#include "engine/KeyNames.h"
#include "engine/Runtime.h"

using app::record::Side;
namespace key = app::record::key;

namespace app::scoreboard {

const std::vector<KeyUse>& boardKeys() {
    static const std::vector<KeyUse> uses = {
        {BoardKey::PointLeft, {"Left", "PageUp", "Pad leftshoulder"}, "a point to the side on the left"},
        {BoardKey::PointRight,
         {"Right", "PageDown", "Pad rightshoulder"},
         "a point to the side on the right"},
        {BoardKey::TakeBack, {"Backspace", "Delete", "Pad b"}, "takes back the last point"},
        {BoardKey::Ok, {"Return", "Keypad Enter", "Pad a"}, "OK on the result of a set, END of a time-out"},
        {BoardKey::Undo, {"Backspace", "Delete", "Pad b"}, "UNDO on the result of a set"},
        {BoardKey::GoodReturn,
         {"Space", "Pad x"},
         "a good return of the receiver, under the expedite system"},
    };
    return uses;
}

std::string keyLabel(const std::string& key) {
    const std::string pad = engine::gamepadPrefix;
    if (key.rfind(pad, 0) != 0) return key;
    std::string button = key.substr(pad.size());
    if (button == "leftshoulder") return "gamepad left shoulder";
    if (button == "rightshoulder") return "gamepad right shoulder";
    std::transform(button.begin(), button.end(), button.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return "gamepad " + button;
}

void ScoreKeys::bind(engine::Binder& b) {
    b.component("scoreboard", board_);
    b.button("team1Add", add_[0]);
    b.button("team2Add", add_[1]);
    b.button("team1Minus", minus_[0]);
    b.button("team2Minus", minus_[1]);
    b.button("resultOKBtn", ok_);
    b.button("resultUndoBtn", undo_);
    b.button("timeOutEnd", end_);
    b.button("expediteReturn", returns_);
}

engine::Element* ScoreKeys::addShownOn(bool left) const {
    bool firstIsLeft = add_[0]->worldRect().x <= add_[1]->worldRect().x;
    return add_[firstIsLeft == left ? 0 : 1];
}

void ScoreKeys::onKey(const std::string& name) {
    // A key's taps land on the board or on the result panel over it, never on both: the
    // panel covers the board, and is hidden while the board is in play.
    for (const app::scoreboard::KeyUse& use : app::scoreboard::boardKeys()) {
        if (std::find(use.keys.begin(), use.keys.end(), name) == use.keys.end()) continue;
        switch (use.action) {
            case app::scoreboard::BoardKey::PointLeft: runtime().tapCentreOf(*addShownOn(true)); break;
            case app::scoreboard::BoardKey::PointRight: runtime().tapCentreOf(*addShownOn(false)); break;
            case app::scoreboard::BoardKey::TakeBack:
                if (auto side = lastStandingPoint())
                    runtime().tapCentreOf(*minus_[*side == Side::One ? 0 : 1]);
                break;
            case app::scoreboard::BoardKey::Ok: runtime().tapCentreOf(end_->visible() ? *end_ : *ok_); break;
            case app::scoreboard::BoardKey::Undo: runtime().tapCentreOf(*undo_); break;
            case app::scoreboard::BoardKey::GoodReturn: runtime().tapCentreOf(*returns_); break;
        }
    }
}

std::optional<Side> ScoreKeys::lastStandingPoint() const {
    // The steps that still wait will have run before one that a key starts now.
    app::rules::Set set = board_->setInPlay();
    for (const gamePlayManager::PendingPoint& p : board_->pendingPoints()) {
        if (p.added)
            set.add(p.side);
        else
            set.takeBack(p.side);
    }
    return set.lastPoint();
}

}  // namespace app::scoreboard
