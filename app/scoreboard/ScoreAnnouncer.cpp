#include "app/scoreboard/ScoreAnnouncer.h"

#include "app/MatchRecord.h"
#include "app/rules/Announcement.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

namespace key = app::record::key;

void ScoreAnnouncer::bind(engine::Binder& b) { b.component("scoreboard", board_); }

std::string ScoreAnnouncer::line() const {
    const engine::SettingsStore& store = runtime().store();
    return app::rules::announcement({store.getString(key::Team1Name), store.getString(key::Team2Name)},
                                    board_->setInPlay(),
                                    board_->own() ? app::rules::Stake::Match : app::rules::Stake::Set);
}

void ScoreAnnouncer::update(double) {
    // A set the rules end waits for the board's decision, which says whether it won the match.
    if (board_->setInPlay().over() && !board_->setDecided()) return;
    std::string now = line();
    if (now == said_) return;
    said_ = std::move(now);
    runtime().platform().device.announce(said_);
}

}  // namespace app::scoreboard
