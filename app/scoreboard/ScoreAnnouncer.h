#pragma once

// The umpire's call: says each change of the score in words, "ANN 5, BOB 3, ANN to serve" (the
// points of the side due to serve next first; in doubles the serving player named), at the end of a set or of
// the match who won it, in the rules' words (app/rules/Announcement.h), the one line for all three of its
// readers:
// - the board shows it (umpireCall), from the moment the board opens;
// - a screen reader's live region says it (platform::Device::announce) after each point and
//   take-back, not as the board opens;
// - the audio says it aloud (platform::Audio::say) at the same moments, when the user has
//   turned the call aloud on (app/Preferences, read at each call).
// A set's end is called only once the board has decided it (a set won from 10 : 10 on is
// decided in the frame after its point), so that the match is named when it is won.

#include <string>

#include "engine/Component.h"

class gamePlayManager;

namespace app::scoreboard {

class ScoreAnnouncer final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void onEnable() override;
    void update(double) override;

private:
    std::string line() const;

    gamePlayManager* board_ = nullptr;
    engine::Element* call_ = nullptr;
    std::string said_;
};

}  // namespace app::scoreboard
