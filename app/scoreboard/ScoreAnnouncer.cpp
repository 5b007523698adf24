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
    // The card given since the last point, whose penalty points are the only ones played since.
    const std::int64_t setNumber = store.getInt(key::CurrentSet);
    const std::int64_t played = set.score(app::rules::Side::One) + set.score(app::rules::Side::Two);
    if (const auto& given = board_->cards().given; !given.empty()) {
        const app::GivenCard& last = given.back();
        if (last.set == setNumber &&
            last.score[0] + last.score[1] + app::rules::penaltyPoints(last.card) == played)
            notes.card = app::rules::CallNotes::CardGiven{last.side, last.card};
    }
    // The expedite system has come in at this score.
    if (const auto& since = board_->expedite().since)
        notes.expediteStarts = since->set == setNumber && since->start.from == set.pointsPlayed();
    notes.awarded = board_->cards().awarded;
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
