#include "app/scoreboard/ScoreAnnouncer.h"

#include "app/MatchRecord.h"
#include "app/Preferences.h"
#include "app/rules/Announcement.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

namespace key = app::record::key;

void ScoreAnnouncer::bind(engine::Binder& b) {
    b.component("scoreboard", board_);
    b.label("umpireCall", call_);
}

std::string ScoreAnnouncer::line() const {
    const engine::SettingsStore& store = runtime().store();
    const app::rules::Set& set = board_->setInPlay();
    app::rules::CallNotes notes;
    // In doubles the server is the player on the right of the serving pair.
    if (auto server = set.server(); server && set.rules().doubles)
        notes.server = board_->rightPlayer(*server);
    return app::rules::announcement({store.getString(key::Team1Name), store.getString(key::Team2Name)}, set,
                                    board_->own() ? app::rules::Stake::Match : app::rules::Stake::Set, notes);
}

void ScoreAnnouncer::onEnable() {
    said_ = line();
    call_->setText(said_);
}

void ScoreAnnouncer::update(double) {
    // A set the rules end waits for the board's decision, which says whether it won the match.
    if (board_->setInPlay().over() && !board_->setDecided()) return;
    std::string now = line();
    if (now == said_) return;
    said_ = std::move(now);
    call_->setText(said_);
    platform::Platform& platform = runtime().platform();
    platform.device.announce(said_);
    if (app::loadPreferences(platform.lasting).callAloud) platform.audio.say(said_);
}

}  // namespace app::scoreboard
