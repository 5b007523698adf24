#include "app/setup/ResumeOffer.h"

#include "app/MatchArchive.h"
#include "app/MatchSnapshot.h"
#include "app/setup/manager_mainMenu.h"
#include "engine/Runtime.h"

namespace app::setup {

void ResumeOffer::bind(engine::Binder& b) {
    b.button("resumeMatch", resumeMatch_);
    b.audio("btnClickSound", btnClickSound_);
}

void ResumeOffer::handlers(engine::HandlerTable& t) {
    t.add("resumeMatch", [this] { resumeMatch(); });
}

void ResumeOffer::awake() {
    auto* menu = element().findComponent<manager_mainMenu>();
    pageChange_ = menu ? &menu->pageChange() : &ownLatch_;
}

void ResumeOffer::onEnable() {
    resumeMatch_->hide();
    auto kept = app::matchToResume(runtime().platform().lasting);
    if (!kept) return;
    engine::Result<app::MatchSnapshot>& snapshot = *kept;
    if (!snapshot) {
        runtime().platform().device.log("resume: the match to resume cannot be read, so it is not offered: " +
                                        snapshot.error().message);
        return;
    }
    // A scoreboard opened without a match set up (the driver's --scene) has nothing to resume;
    // a won match is in the archive, unless it was kept at its deciding point, before the
    // last set's record.
    const app::MatchSnapshot& s = snapshot.value();
    if ((s.over && !app::awaitingRecord(s)) || s.type.empty()) return;
    resumeMatch_->setText("RESUME MATCH\n" + app::scoreLine(s));
    resumeMatch_->show();
}

void ResumeOffer::resumeMatch() { buttons_.pressOnce(*pageChange_, waitForResumeMatch()); }

// The setup scene's wait, like every button of the scene.
engine::Step ResumeOffer::waitForResumeMatch() {
    auto held = pageChange_->hold();
    co_await engine::seconds(0.5);
    session_->resumeRequested = true;
    runtime().requestSceneLoad("GamePlay");
}

}  // namespace app::setup
