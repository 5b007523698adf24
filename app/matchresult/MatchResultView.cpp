#include "app/matchresult/MatchResultView.h"

#include "app/MatchArchive.h"
#include "app/ResultTexts.h"
#include "app/sharing/shareAppScore.h"
#include "engine/Runtime.h"

namespace app::matchresult {

namespace {

constexpr double closeWait = 0.5;  // as the setup scene's buttons
constexpr double shareWait = 0.3;  // as the final result screen's share
constexpr double backKeyGuard = 1.0;

}  // namespace

void MatchResultView::bind(engine::Binder& b) {
    b.audio("btnClickSound", btnClickSound_);
    b.label("matchBetween", matchBetween_);
    b.label("matchSingleOrDouble", matchSingleOrDouble_);
    b.label("finalResultScreen", finalResultScreen_);
    b.label("setAndDate", setAndDate_);
    b.label("finalResult", finalResult_);
    b.label("tossOwnBy", tossOwnBy_);
    b.label("cardsOnFinal", cards_);
    b.button("closeMatch", closeMatch_);
    b.button("shareMatch", shareMatch_);
    b.element("shareDetails", shareDetails_, engine::ElementKind::Panel);
    for (int k = 1; k <= 7; ++k) {
        const std::string n = std::to_string(k);
        SetRow& s = sets_[static_cast<std::size_t>(k - 1)];
        b.element("set" + n, s.row, engine::ElementKind::Panel);
        b.label("scoreShare" + n, s.score);
        b.label("TimeDisplaySet" + n, s.duration);
        b.label("finalSet" + n + "AScore", s.history[0]);
        b.label("finalSet" + n + "BScore", s.history[1]);
    }
    charts_.bind(b);
}

void MatchResultView::handlers(engine::HandlerTable& t) {
    t.add("closeMatch", [this] { closeMatch(); });
    t.add("shareMatch", [this] { shareMatch(); });
}

void MatchResultView::onEnable() {
    platform::LastingStore& lasting = runtime().platform().lasting;
    std::optional<std::string> text = lasting.find(app::archiveShelf, session_->viewedMatch);
    auto match = text ? app::archivedMatchFromJson(*text) : engine::Error{"it is not in the archive"};
    if (!match) {
        std::string why = "archived match " + std::to_string(session_->viewedMatch) +
                          " cannot be shown: " + match.error().message;
        runtime().platform().device.log(why);
        finalResult_->setText("This match cannot be shown: " + match.error().message + ".");
        shareMatch_->hide();
        return;
    }
    const app::ArchivedMatch& m = match.value();
    matchBetween_->setText(app::matchBetween(m));
    const char* kind = app::matchKind(m.type == "singles" ? 1 : m.type == "doubles" ? 2 : 0);
    matchSingleOrDouble_->setText(kind ? kind : "");
    finalResultScreen_->setText(app::setsDescription(m.setCount, m.points));
    setAndDate_->setText(app::dateAndTime(m));
    finalResult_->setText(m.result);
    tossOwnBy_->setText(app::tossLine(m));
    cards_->setText(app::cardLines(m.cards, {m.sides[0].name, m.sides[1].name}));
    for (int k = 1; k <= 7; ++k) sets_[static_cast<std::size_t>(k - 1)].row->setShown(k <= m.setCount);
    for (const auto& set : m.sets) {
        if (set.number < 1 || set.number > 7) continue;
        SetRow& s = sets_[static_cast<std::size_t>(set.number - 1)];
        s.row->show();
        s.score->setText(std::to_string(set.score[0]) + " : " + std::to_string(set.score[1]));
        s.duration->setText(set.duration);
        s.history[0]->setText(set.history[0]);
        s.history[1]->setText(set.history[1]);
    }
    charts_.draw(m.sides[0].name, m.sides[1].name);
}

// The back key does what BACK does, accepted once a second as on the setup scene's pages.
void MatchResultView::update(double) {
    if (runtime().backKeyDown() && !backKeyHeld_) {
        backKeyHeld_ = true;
        start(waitForBackKey());
        closeMatch();
    }
}

engine::Step MatchResultView::waitForBackKey() {
    co_await engine::seconds(backKeyGuard);
    backKeyHeld_ = false;
}

void MatchResultView::closeMatch() { buttons_.pressOnce(waiting_, waitForCloseMatch()); }
void MatchResultView::shareMatch() { buttons_.pressOnce(waiting_, waitForShareMatch()); }

engine::Step MatchResultView::waitForCloseMatch() {
    auto held = waiting_.hold();
    co_await engine::seconds(closeWait);
    session_->openAtMatches = true;
    runtime().requestSceneLoad("MainMenu");
}

engine::Step MatchResultView::waitForShareMatch() {
    auto held = waiting_.hold();
    co_await engine::seconds(shareWait);
    sharing::startResultShare(*shareDetails_, *closeMatch_, *shareMatch_);
}

}  // namespace app::matchresult
