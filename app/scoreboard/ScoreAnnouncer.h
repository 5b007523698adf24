#pragma once

// Says each change of the score in words, for whoever cannot see the board (a screen reader's
// live region, through platform::Device::announce): after each point and take-back "ANN 5,
// BOB 3, ANN to serve", at the end of a set or of the match who won it. The words are the
// rules' (app/rules/Announcement.h). It says nothing as the board opens, and a set's end only
// once the board has decided it (a set won from 10 : 10 on is decided in the frame after its
// point), so that the match is named when it is won.

#include <string>

#include "engine/Component.h"

class gamePlayManager;

namespace app::scoreboard {

class ScoreAnnouncer final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void onEnable() override { said_ = line(); }
    void update(double) override;

private:
    std::string line() const;

    gamePlayManager* board_ = nullptr;
    std::string said_;
};

}  // namespace app::scoreboard
