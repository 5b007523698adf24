#pragma once

// Keeps the match on the scoreboard in the lasting store, so that no crash, kill or close
// loses it, and puts it in the archive once it is won.
//
// At every frame's end (its late update) it takes the match's snapshot and keeps it as the
// match to resume whenever the match has changed, or the clock or a time-out's countdown has
// passed a whole second: the deciding point of a set too, whose record comes 0.3 s later (a
// resume then puts the result panel back and records the set, once). It keeps none when the
// scene is about to go: to the next set, whose own keeper keeps the match as it opens, or
// away from the match, which then is left and no longer offered. Once the deciding set is
// recorded the match goes into the archive and the match to resume goes with it, in the
// same commit. Should the board's UNDO reopen the deciding set after that, the match is not
// won after all: its archive entry goes, and it is the match to resume again.
//
// A resume opens the scene with the session's request: the keeper writes the match's record
// as the scene is made (awake comes before every restore), and puts the board back once the
// scoreboard has restored itself from it (the keeper comes after the scoreboard in the scene).

#include <memory>
#include <optional>

#include "app/AppSession.h"
#include "app/MatchSnapshot.h"
#include "engine/Component.h"

class gamePlayManager;
namespace app::scoreboard {

class MatchKeeper final : public engine::Component {
public:
    explicit MatchKeeper(std::shared_ptr<app::Session> session) : session_(std::move(session)) {}

    void awake() override;
    void onEnable() override;
    void lateUpdate() override { keep(); }

    // The snapshot it kept last, if any.
    const std::optional<app::MatchSnapshot>& kept() const { return kept_; }

private:
    void keep();
    void archive(const app::MatchSnapshot& finished);

    std::shared_ptr<app::Session> session_;
    gamePlayManager* board_ = nullptr;
    std::optional<app::MatchSnapshot> resuming_;
    std::optional<app::MatchSnapshot> kept_;
    // The archive's entry of the match, once won.
    std::optional<platform::LastingStore::Id> archived_;
    // The archive had given its last id: the won match stays the match to resume.
    bool unarchivable_ = false;
};

}  // namespace app::scoreboard
