#include "app/scoreboard/TableReminders.h"

#include <algorithm>
#include <string>

#include "app/rules/Match.h"
#include "engine/Runtime.h"

namespace app::scoreboard {

using app::record::Side;
namespace key = app::record::key;
namespace rules = app::rules;

namespace {

constexpr std::int64_t secondUs = 1'000'000;

}  // namespace

void TableReminders::bind(engine::Binder& b) {
    b.component("scoreboard", board_);
    b.element("resultDisplay", resultDisplay_, engine::ElementKind::Panel);
    b.label("changeEndsHint", changeEndsHint_);
    b.element("changeEndsBanner", changeEndsBanner_);
    b.label("changeEndsNote", changeEndsNote_);
    b.audio("changeEndsSound", changeEndsSound_);
    b.element("timeOutBanner", timeOutBanner_);
    b.label("timeOutBannerName", timeOutBannerName_);
    b.label("timeOutBannerCount", timeOutBannerCount_);
    for (Side side : {Side::One, Side::Two}) {
        const std::string n = side == Side::One ? "1" : "2";
        SideElements& s = of(side);
        b.element("pointMarkTeam" + n, s.pointMark);
        b.label("pointMarkTeam" + n + "Txt", s.pointMarkTxt);
        b.label("serviceTeam" + n + "Txt", s.serviceTxt);
    }
}

void TableReminders::onEnable() {
    board_->setPointListener(this);
    // The board's restore (and a resumed match) has run: what the reminders show follows it
    // from the first picture on.
    boardResumed();
}

void TableReminders::onDisable() {
    if (board_->pointListener() == this) board_->setPointListener(nullptr);
}

void TableReminders::boardResumed() { update(0); }

void TableReminders::update(double) {
    changeEndsHint_->setShown(!board_->own());
    showPointMarks();
    showTimeOut();
    showService();
}

// ---- What the board reads ----

// The side's name as the board shows it; in doubles both players, as they stand.
std::string TableReminders::sideName(Side side) const {
    engine::SettingsStore& store = runtime().store();
    std::string first = store.getString(side == Side::One ? key::Team1Name : key::Team2Name);
    std::string partner = store.getString(side == Side::One ? key::Teamd1Name : key::Teamd2Name);
    if (store.getInt(key::match) != 2 || partner.empty()) return first;
    return first + " and " + partner;
}

// ---- Change of ends ----

void TableReminders::pointAdded(Side) {
    // Shown by the point that changes the ends, not by the ones after it.
    const rules::Set& set = board_->setInPlay();
    if (set.endsChangedAt() != set.pointsPlayed()) return;
    std::string note;
    if (auto receiving = set.receivingOrderChanged())
        note = sideName(*receiving) + " change their order of receiving";
    changeEndsNote_->setText(note);
    changeEndsBanner_->show();
    changeEndsSound_->play();
    start(waitForChangeEndsBanner(++bannerShown_));
}

void TableReminders::pointTakenBack(Side) {
    // A take-back that leaves both sides below 5 takes the change back with it.
    if (board_->setInPlay().endsChangedAt()) return;
    hideChangeEndsBanner();
    ++bannerShown_;
}

engine::Step TableReminders::waitForChangeEndsBanner(std::uint64_t shownAs) {
    co_await engine::seconds(changeEndsSeconds);
    if (bannerShown_ == shownAs) hideChangeEndsBanner();
}

void TableReminders::hideChangeEndsBanner() {
    // A hidden banner holds no note, so that a resumed board shows what the played one did.
    changeEndsBanner_->hide();
    changeEndsNote_->setText("");
}

// ---- Per frame ----

void TableReminders::showPointMarks() {
    engine::SettingsStore& store = runtime().store();
    const bool inPlay = !resultDisplay_->visible() && rules::validSetCount(store.getInt(key::Set));
    for (Side side : {Side::One, Side::Two}) {
        SideElements& s = of(side);
        const rules::Stake stake =
            inPlay ? rules::stakeOf(board_->setInPlay(), side, store.getInt(key::Set),
                                    store.getInt(side == Side::One ? key::ownTeamA : key::ownTeamB))
                   : rules::Stake::None;
        s.pointMark->setShown(stake != rules::Stake::None);
        // A hidden mark holds no text: what the reminders show follows from the board alone,
        // so a resumed board shows what the played one did.
        s.pointMarkTxt->setText(stake == rules::Stake::Match ? "MATCH POINT"
                                : stake == rules::Stake::Set ? "SET POINT"
                                                             : "");
    }
}

void TableReminders::showTimeOut() {
    bool running = board_->timeOutCounting();
    timeOutBanner_->setShown(running);
    if (!running) {
        timeOutBannerName_->setText("");
        timeOutBannerCount_->setText("");
        return;
    }
    Side side = board_->team1() ? Side::One : Side::Two;
    timeOutBannerName_->setText("TIME-OUT  " + sideName(side));
    // The same count as the side's own countdown label.
    std::int64_t left = std::max<std::int64_t>(0, board_->timeOutTimeUs() / secondUs % 60);
    timeOutBannerCount_->setText(std::to_string(left));
}

void TableReminders::showService() {
    const bool doubles = runtime().store().getInt(key::match) == 2;
    std::optional<Side> serving = doubles ? board_->setInPlay().server() : std::nullopt;
    for (Side side : {Side::One, Side::Two}) {
        SideElements& s = of(side);
        bool shows = serving == side;
        s.serviceTxt->setShown(shows);
        s.serviceTxt->setText(
            shows ? board_->rightPlayer(side) + " \u2192 " + board_->rightPlayer(rules::other(side)) : "");
    }
}

}  // namespace app::scoreboard
