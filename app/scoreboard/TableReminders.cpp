#include "app/scoreboard/TableReminders.h"

#include <algorithm>
#include <string>

#include "engine/Runtime.h"

using record::Side;
namespace key = record::key;

namespace {

constexpr std::int64_t changeEndsAt = 5;
constexpr std::int64_t secondUs = 1'000'000;

Side other(Side side) { return side == Side::One ? Side::Two : Side::One; }

bool validSetCount(std::int64_t n) { return n == 1 || n == 3 || n == 5 || n == 7; }

// Whether a side at `mine` against `theirs` wins the set with its next point, by the board's
// rules: 11 against 9 or fewer, or in the deuce stage (which 11 : 10 starts) a lead of two or
// 21 points.
bool winsSetWithNextPoint(std::int64_t mine, std::int64_t theirs, bool deuce) {
    if (mine < 0 || theirs < 0 || mine >= 21 || theirs > 21) return false;
    const std::int64_t next = mine + 1;
    if (next == 11 && theirs <= 9) return true;
    bool deuceAfter = deuce || (next == 11 && theirs == 10);
    return deuceAfter && (next - theirs >= 2 || next == 21);
}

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
        b.element(std::string("serveTxt") + (side == Side::One ? "A" : "B"), s.serveTxt);
        b.label("team" + n + "nameLeft", s.nameLeft);
        b.label("team" + n + "nameRight", s.nameRight);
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

void TableReminders::boardResumed() {
    // A pair that changed its order of receiving did so when the ends were changed.
    endsChanged_ = board_->receivingOrderChanged().has_value();
    update(0);
}

void TableReminders::update(double) {
    changeEndsHint_->setShown(!board_->own());
    showPointMarks();
    showTimeOut();
    showService();
}

// ---- What the board reads ----

bool TableReminders::lastPossibleSet() const {
    engine::SettingsStore& store = runtime().store();
    std::int64_t n = store.getInt(key::Set);
    if (!validSetCount(n)) return false;
    return n == 1 || store.getInt(key::CurrentSet) == n;
}

std::optional<Side> TableReminders::server() const {
    bool a = of(Side::One).serveTxt->shown(), b = of(Side::Two).serveTxt->shown();
    if (a == b) return std::nullopt;
    return a ? Side::One : Side::Two;
}

std::int64_t TableReminders::score(Side side) const {
    return runtime().store().getInt(side == Side::One ? key::TeamAScore : key::TeamBScore);
}

// The side's name as the board shows it; in doubles both players, as they stand.
std::string TableReminders::sideName(Side side) const {
    engine::SettingsStore& store = runtime().store();
    std::string first = store.getString(side == Side::One ? key::Team1Name : key::Team2Name);
    std::string partner = store.getString(side == Side::One ? key::Teamd1Name : key::Teamd2Name);
    if (store.getInt(key::match) != 2 || partner.empty()) return first;
    return first + " and " + partner;
}

// ---- Change of ends ----

void TableReminders::pointAdded(Side side) {
    if (endsChanged_ || board_->receivingOrderChanged() || !lastPossibleSet()) return;
    if (score(side) != changeEndsAt || score(other(side)) >= changeEndsAt) return;
    endsChanged_ = true;
    std::string note;
    if (runtime().store().getInt(key::match) == 2) {
        if (auto serving = server()) {
            Side receiving = other(*serving);
            board_->changeReceivingOrder(receiving);
            note = sideName(receiving) + " change their order of receiving";
        }
    }
    changeEndsNote_->setText(note);
    changeEndsBanner_->show();
    changeEndsSound_->play();
    start(waitForChangeEndsBanner(++bannerShown_));
}

void TableReminders::pointTakenBack(Side) {
    std::optional<Side> changed = board_->receivingOrderChanged();
    if ((!endsChanged_ && !changed) || std::max(score(Side::One), score(Side::Two)) >= changeEndsAt) return;
    endsChanged_ = false;
    if (changed) board_->changeReceivingOrder(*changed);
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
    const bool inPlay = !resultDisplay_->visible() && store.getInt(key::noOfPoints) == 11;
    const std::int64_t n = store.getInt(key::Set);
    for (Side side : {Side::One, Side::Two}) {
        SideElements& s = of(side);
        bool mark = inPlay && validSetCount(n) &&
                    winsSetWithNextPoint(score(side), score(other(side)), board_->differenceOfTwo());
        s.pointMark->setShown(mark);
        // A hidden mark holds no text: what the reminders show follows from the board alone,
        // so a resumed board shows what the played one did.
        std::int64_t won = store.getInt(side == Side::One ? key::ownTeamA : key::ownTeamB);
        s.pointMarkTxt->setText(!mark ? "" : n == 1 || won == (n - 1) / 2 ? "MATCH POINT" : "SET POINT");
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
    std::optional<Side> serving = doubles ? server() : std::nullopt;
    for (Side side : {Side::One, Side::Two}) {
        SideElements& s = of(side);
        bool shows = serving == side;
        s.serviceTxt->setShown(shows);
        s.serviceTxt->setText(shows ? s.nameRight->text() + " \u2192 " + of(other(side)).nameRight->text()
                                    : "");
    }
}
