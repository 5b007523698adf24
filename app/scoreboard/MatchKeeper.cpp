#include "app/scoreboard/MatchKeeper.h"

#include <utility>

#include "app/MatchArchive.h"
#include "app/scoreboard/gamePlayManager.h"
#include "engine/Check.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

namespace {

constexpr std::int64_t secondUs = 1'000'000;

// The same match, apart from the clock and the countdown, which are kept on their own.
bool sameMatch(const app::MatchSnapshot& a, const app::MatchSnapshot& b) {
    if (a.record != b.record) return false;
    app::BoardState x = a.board, y = b.board;
    x.clockUs = y.clockUs = x.timeOutLeftUs = y.timeOutLeftUs = x.expedite.playUs = y.expedite.playUs = 0;
    x.breakLeftUs = y.breakLeftUs = 0;
    return x == y;
}

}  // namespace

void MatchKeeper::awake() {
    board_ = element().findComponent<gamePlayManager>();
    KESTRELMARK_CHECK(board_, "MatchKeeper sits beside the scoreboard's gamePlayManager");
    carried_ = std::exchange(session_->toNextSet, std::nullopt);
    if (!session_->resumeRequested) return;
    carried_.reset();
    session_->resumeRequested = false;
    platform::Device& device = runtime().platform().device;
    auto snapshot = app::matchToResume(runtime().platform().lasting);
    if (!snapshot) {
        device.log("resume: there is no match to resume");
        return;
    }
    if (!*snapshot) {
        device.log("resume: the match to resume cannot be read: " + snapshot->error().message);
        return;
    }
    app::writeRecord(snapshot->value(), runtime().store());
    resuming_ = std::move(snapshot->value());
}

void MatchKeeper::onEnable() {
    if (resuming_) {
        board_->resumeBoard(resuming_->board);
        clocksKept_ = clockSeconds();
        kept_ = std::move(resuming_);
        resuming_.reset();
    } else if (carried_) {
        board_->continueMatch(*carried_);
    }
    carried_.reset();
    keep();
}

void MatchKeeper::keep() {
    platform::LastingStore& lasting = runtime().platform().lasting;
    if (const std::string& next = runtime().requestedScene(); !next.empty()) {
        if (!archived_ && !unarchivable_ && next != "GamePlay") app::forgetMatchToResume(lasting);
        session_->toNextSet = next == "GamePlay" ? std::optional(board_->toNextSet()) : std::nullopt;
        return;
    }
    // Most frames change nothing but the clocks: the board's revision says so without a
    // snapshot.
    const gamePlayManager::Revision revision = board_->revision();
    if (seen_ && *seen_ == revision) {
        if (kept_) keepClocks();
        return;
    }
    seen_ = revision;
    app::MatchSnapshot now = app::snapshotOf(runtime().store().entries(), board_->boardState());
    if (archived_ || unarchivable_) {
        if (now.over) return;
        // The deciding set was reopened: the match goes on, and is kept below as it now stands.
        if (archived_) lasting.erase(app::archiveShelf, *archived_);
        archived_.reset();
        unarchivable_ = false;
        kept_.reset();
    }
    // A match won at the deciding point goes into the archive once its last set is recorded;
    // until then it is kept as any other, the set waiting for its record.
    if (now.over && !app::awaitingRecord(now)) {
        archive(now);
        return;
    }
    if (kept_ && sameMatch(*kept_, now)) {
        keepClocks();
        return;
    }
    // The snapshot holds its clocks as they stand now: an older clocks' entry would put them back.
    lasting.put(app::resumeShelf, app::resumeId, app::toJson(now));
    lasting.erase(app::resumeShelf, app::resumeClockId);
    clocksKept_ = clockSeconds();
    kept_ = std::move(now);
}

MatchKeeper::Clocks MatchKeeper::clockSeconds() const {
    return {board_->timeUs() / secondUs, board_->timeOutTimeUs() / secondUs,
            board_->breakLeftUs() / secondUs};
}

void MatchKeeper::keepClocks() {
    // Once a whole second has passed on either clock, which a resume then shows within one.
    const Clocks now = clockSeconds();
    if (now == clocksKept_) return;
    clocksKept_ = now;
    runtime().platform().lasting.put(app::resumeShelf, app::resumeClockId,
                                     app::resumeClockJson(board_->timeUs(), board_->timeOutTimeUs(),
                                                          board_->expedite().playUs, board_->breakLeftUs()));
}

void MatchKeeper::archive(const app::MatchSnapshot& finished) {
    platform::Device& device = runtime().platform().device;
    platform::LastingStore& lasting = runtime().platform().lasting;
    archived_ =
        lasting.add(app::archiveShelf,
                    app::toJson(app::archivedMatchOf(finished, device.localDate(), device.localTime())));
    if (!archived_) {
        // Only a store whose archive holds the largest id gets here: the match stays where
        // it is kept, as the match to resume, rather than be lost.
        unarchivable_ = true;
        device.log(
            "archive: the archive has given its last id, so the match stays kept as the match to "
            "resume and is not archived");
        lasting.put(app::resumeShelf, app::resumeId, app::toJson(finished));
        lasting.erase(app::resumeShelf, app::resumeClockId);
        return;
    }
    app::forgetMatchToResume(lasting);
}

}  // namespace app::scoreboard
