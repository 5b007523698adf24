#pragma once

// Scoring without looking: a keyboard's, a clicker's or a gamepad's keys on the scoreboard.
// A key taps a button of the board at its centre, hit-tested like a finger's tap, so it
// plays the button's sound, starts its step, and does nothing where that tap would do
// nothing (a hidden, covered or not interactable button).
//
// "Left" and "right" are the board as it is shown: the add button drawn further left is the
// left side's, whichever side of the match that is. Taking back takes the last point of the
// set that stands, whichever side won it, counting the point steps that still wait: a second
// press takes back the point before. On the result panel of a set the same keys are its
// UNDO, and Enter its OK. Under the expedite system the space bar counts the receiving side's
// good returns.

#include <optional>
#include <string>
#include <vector>

#include "app/MatchRecord.h"
#include "engine/Component.h"

class gamePlayManager;

namespace app::scoreboard {

enum class BoardKey { PointLeft, PointRight, TakeBack, Ok, Undo, GoodReturn };

// One use of the keys: the keys that do it, by the names the runtime hears, and what it does.
struct KeyUse {
    BoardKey action;
    std::vector<std::string> keys;
    std::string what;
};

// Every key of the board; the help overlay lists them. A key may have a use on the board
// and another on the result panel: it does whichever its tap there reaches.
const std::vector<KeyUse>& boardKeys();

// A key as the help shows it ("Pad leftshoulder" is the gamepad's left shoulder button).
std::string keyLabel(const std::string& key);

class ScoreKeys final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void onKey(const std::string& key) override;

    // The side whose point a take-back key takes back now, if any point stands.
    std::optional<app::record::Side> lastStandingPoint() const;

private:
    engine::Element* addShownOn(bool left) const;

    gamePlayManager* board_ = nullptr;
    engine::Element* add_[2] = {};
    engine::Element* minus_[2] = {};
    engine::Element* ok_ = nullptr;
    engine::Element* undo_ = nullptr;
    engine::Element* end_ = nullptr;      // the time-out's END
    engine::Element* returns_ = nullptr;  // the expedite system's count of good returns
};

}  // namespace app::scoreboard
