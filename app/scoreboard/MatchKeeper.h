#pragma once

// Keeps the match on the scoreboard in the lasting store, so that no crash, kill or close
// loses it, and puts it in the archive once it is won.
//
// At every frame's end (its late update) it keeps the match to resume: the match's snapshot
// whenever the match has changed (the board's revision says when to look: a frame that
// changed nothing but the clocks takes no snapshot), and the clocks alone, in an entry of
// their own beside it, whenever the set clock or a time-out's countdown has passed a whole
// second. A resume thus shows the clocks within a second of where they stood, and the
// snapshot is written only when there is more to it. The deciding point of a set is kept
// too, whose record comes 0.3 s later (a resume then puts the result panel back and records
// the set, once). It keeps none when the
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
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Component.h"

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
    // The set clock and a time-out's time left, in whole seconds.
    struct Clocks {
        std::int64_t clock = 0;
        std::int64_t timeOutLeft = 0;
        std::int64_t breakLeft = 0;
        bool operator==(const Clocks&) const = default;
    };

    void keep();
    void keepClocks();
    Clocks clockSeconds() const;
    void archive(const app::MatchSnapshot& finished);

    std::shared_ptr<app::Session> session_;
    gamePlayManager* board_ = nullptr;
    std::optional<app::MatchSnapshot> resuming_;
    // What the set before left beside the record, for the new set's board.
    std::optional<app::SetToSet> carried_;
    std::optional<app::MatchSnapshot> kept_;
    // The board's revision at the last snapshot taken, and the clocks last kept.
    std::optional<gamePlayManager::Revision> seen_;
    Clocks clocksKept_;
    // The archive's entry of the match, once won.
    std::optional<platform::LastingStore::Id> archived_;
    // The archive had given its last id: the won match stays the match to resume.
    bool unarchivable_ = false;
};

}  // namespace app::scoreboard
