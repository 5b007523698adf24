#include "app/scoreboard/gamePlayManager.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

#include "app/ResultTexts.h"
#include "app/TossSideNames.h"
#include "app/ads/InterstitialAdScene.h"
#include "app/rules/Expedite.h"
#include "app/rules/Intervals.h"
#include "app/rules/Match.h"
#include "app/rules/PointOrder.h"
#include "app/sharing/shareAppScore.h"
#include "engine/Runtime.h"

using app::record::Side;
using engine::Element;
using engine::ElementKind;
namespace key = app::record::key;
namespace rules = app::rules;

namespace {

// The record keys that exist once per side, side 1 at index 0.
struct SideKeys {
    const char* score;
    const char* name;
    const char* partner;
    const char* own;
    const char* timeOut;
    const char* position;
};

constexpr std::array<SideKeys, 2> sideKeys = {{
    {key::TeamAScore, key::Team1Name, key::Teamd1Name, key::ownTeamA, key::timeOutTeam11, key::positionTeam1},
    {key::TeamBScore, key::Team2Name, key::Teamd2Name, key::ownTeamB, key::timeOutTeam21, key::positionTeam2},
}};

constexpr std::initializer_list<Side> bothSides = {Side::One, Side::Two};

const SideKeys& keysOf(Side side) { return sideKeys[side == Side::One ? 0 : 1]; }

constexpr double pointWait = 0.3;         // the scoreboard's buttons
constexpr double confirmationWait = 0.5;  // the exit confirmation's answers
constexpr double advertWait = 2.0;
constexpr std::int64_t secondUs = 1'000'000;
constexpr std::int64_t timeOutUs = 60 * secondUs;
std::string decimal(std::int64_t n) { return std::to_string(n); }

// At least `width` digits, with leading zeros ("{0:00}" for two).
std::string padded(std::int64_t n, std::size_t width) {
    std::string s = std::to_string(n);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

std::string duration(const std::string& hour, const std::string& min, const std::string& sec) {
    return hour + " : " + min + " : " + sec;
}

// Set k of an N-set match uses the score cell that centres the sets in play among the seven.
int cellOf(int n, int k) { return k + (7 - n) / 2; }

const char* ordinal(int k) {
    static const char* const names[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
    return names[k - 1];
}

// The store may hold any 64-bit value (a damaged or edited file): counts saturate at the
// ends of the range instead of overflowing.
std::int64_t saturatingAdd(std::int64_t n, std::int64_t d) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if (d > 0 && n > most - d) return most;
    if (d < 0 && n < least - d) return least;
    return n + d;
}

// The element at child positions below `parent`, if it is a label.
Element* labelAt(Element* parent, std::initializer_list<std::size_t> path) {
    Element* e = parent;
    for (std::size_t i : path) e = e ? e->child(i) : nullptr;
    return e && e->kind() == ElementKind::Label ? e : nullptr;
}

}  // namespace

// ---- Fields and handlers ----

void gamePlayManager::bind(engine::Binder& b) {
    b.audio("btnClickSound", btnClickSound_);
    b.audio("timeOutSound", timeOutSound_);
    b.label("description", description_);
    b.label("finalResultScreen", finalResultScreen_);
    b.label("currentSet", currentSet_);
    b.element("resultDisplay", resultDisplay_, ElementKind::Panel);
    b.element("shareScreen", shareScreen_, ElementKind::Panel);
    b.label("hrLabel", hrLabel_);
    b.label("minLabel", minLabel_);
    b.label("secLabel", secLabel_);
    b.label("showDateTxt", showDateTxt_);
    b.label("matchBetween", matchBetween_);
    b.label("setAndDate", setAndDate_);
    b.label("finalResult", finalResult_);
    b.element("shareDetails", shareDetails_);
    b.element("mainMenuBtnOnFinal", mainMenuBtnOnFinal_);
    b.element("shareBtnOnFinal", shareBtnOnFinal_);
    b.element("tossScreen", tossScreen_, ElementKind::Panel);
    b.element("tossOkBtn", tossOkBtn_);
    b.label("matchSingleOrDouble", matchSingleOrDouble_);
    b.label("tossOwnBy", tossOwnBy_);
    b.label("matchDescription", matchDescription_);
    b.element("confirmationScreen", confirmationScreen_, ElementKind::Panel);
    b.element("expediteAsk", expediteElements_.ask, ElementKind::Panel);
    b.element("expediteConfirm", expediteElements_.confirm, ElementKind::Panel);
    b.button("expediteRequest", expediteElements_.request);
    b.element("expediteBar", expediteElements_.bar, ElementKind::Panel);
    b.button("expediteReturn", expediteElements_.count);
    b.element("practiceBar", breakElements_.practiceBar, ElementKind::Panel);
    b.label("practiceCount", breakElements_.practice);
    b.button("practiceStart", breakElements_.start);
    b.label("intervalCount", breakElements_.interval);
    b.element("towelMark", breakElements_.towel, ElementKind::Panel);
    b.button("cardTeam1", cardElements_.give[0]);
    b.button("cardTeam2", cardElements_.give[1]);
    b.button("awardTeam1", cardElements_.award[0]);
    b.button("awardTeam2", cardElements_.award[1]);
    b.element("cardConfirm", cardElements_.confirm, ElementKind::Panel);
    b.label("cardConfirmText", cardElements_.confirmText);
    b.element("refereePanel", cardElements_.referee, ElementKind::Panel);
    b.label("refereeText", cardElements_.refereeText);
    b.label("cardsOnFinal", cardElements_.onFinal);
    // A scene without an advert component still loads; waitforShow then only waits.
    b.component("inter", inter_, /*optional=*/true);

    for (Side side : bothSides) {
        const std::string n = side == Side::One ? "1" : "2";
        const std::string ab = side == Side::One ? "A" : "B";
        SideElements& s = of(side);
        b.label("team" + n + "Name", s.name);
        b.label("team" + n + "ScoreText", s.scoreText);
        b.button("team" + n + "Add", s.add);
        b.button("team" + n + "Minus", s.minus);
        b.label("setOwnTeam" + n, s.setOwn);
        b.button("tOut1Team" + n, s.tOut);
        b.label("timeOutTeam" + n + "Txt", s.timeOutTxt);
        b.element("serveTxt" + ab, s.serveTxt);
        b.element("team" + ab + "LeftArrow", s.leftArrow);
        b.element("team" + ab + "RightArrow", s.rightArrow);
        b.label("team" + n + "nameLeft", s.nameLeft);
        b.label("team" + n + "nameRight", s.nameRight);
        b.element("NA" + n, s.NA);
        b.label("tossTeam" + n, s.tossTeam);
        b.image("toss" + n + "Image", s.tossImage);
        for (int k = 1; k <= 7; ++k) b.label("finalSet" + std::to_string(k) + ab + "Score", s.history[k - 1]);
    }
    for (int k = 1; k <= 7; ++k) {
        const std::string n = std::to_string(k);
        b.element("scoreDisplay" + n, scoreDisplay_[k - 1], ElementKind::Panel);
        b.label("scoreShare" + n, scoreShare_[k - 1]);
        b.element("set" + n, set_[k - 1]);
        b.label("TimeDisplaySet" + n, TimeDisplaySet_[k - 1]);
    }

    // The children reached by position.
    for (int k = 1; k <= 7; ++k) {
        Element* cell = scoreDisplay_[k - 1];
        if (cell && (!labelAt(cell, {0, 0}) || !labelAt(cell, {1})))
            b.fail("scoreDisplay" + std::to_string(k), cell->name(),
                   "needs its ordinal label as the first child of its first child and its score label as its "
                   "second child");
    }
    if (confirmationScreen_) {
        leaveText_ = labelAt(confirmationScreen_, {0, 1});
        if (!leaveText_)
            b.fail("confirmationScreen", confirmationScreen_->name(),
                   "needs the line under its question as the second child of its first child");
    }
    if (resultDisplay_) {
        resultMessage_ = labelAt(resultDisplay_, {0, 0});
        if (!resultMessage_)
            b.fail("resultDisplay", resultDisplay_->name(),
                   "needs its message label as the first child of its first child");
    }
}

void gamePlayManager::handlers(engine::HandlerTable& t) {
    t.add("addTeam1", [this] { addTeam1(); });
    t.add("addTeam2", [this] { addTeam2(); });
    t.add("lessTeam1", [this] { lessTeam1(); });
    t.add("lessTeam2", [this] { lessTeam2(); });
    t.add("resultOKBtn", [this] { resultOKBtn(); });
    t.add("resultUndoBtn", [this] { resultUndoBtn(); });
    t.add("expediteBallInPlay", [this] { expediteBallInPlay(); });
    t.add("expediteBallNotInPlay", [this] { expediteBallNotInPlay(); });
    t.add("expediteRequest", [this] { expediteRequest(); });
    t.add("expediteConfirmYes", [this] { expediteConfirmYes(); });
    t.add("expediteConfirmNo", [this] { expediteConfirmNo(); });
    t.add("expediteReturn", [this] { expediteReturn(); });
    t.add("practiceStart", [this] { practiceStart(); });
    t.add("practiceEnd", [this] { practiceEnd(); });
    t.add("cardTeam1", [this] { cardTeam1(); });
    t.add("cardTeam2", [this] { cardTeam2(); });
    t.add("cardConfirmYes", [this] { cardConfirmYes(); });
    t.add("cardConfirmNo", [this] { cardConfirmNo(); });
    t.add("awardTeam1", [this] { awardTeam1(); });
    t.add("awardTeam2", [this] { awardTeam2(); });
    t.add("refereeClose", [this] { refereeClose(); });
    t.add("timeOut1team1", [this] { timeOut1team1(); });
    t.add("timeOut1team2", [this] { timeOut1team2(); });
    t.add("timeOutEnd", [this] { timeOutEnd(); });
    t.add("rotationDetailsdata", [this] { rotationDetailsdata(); });
    t.add("Team1TossClick", [this] { Team1TossClick(); });
    t.add("Team2TossClick", [this] { Team2TossClick(); });
    t.add("TossOkClick", [this] { TossOkClick(); });
    t.add("mainMenuBtn", [this] { mainMenuBtn(); });
    t.add("confirmationNoBtn", [this] { confirmationNoBtn(); });
    t.add("confirmationYesBtn", [this] { confirmationYesBtn(); });
    t.add("shareBtn", [this] { shareBtn(); });
}

Element* gamePlayManager::scoreLabel(int cell) const { return scoreDisplay_[cell - 1]->child(1); }

// ---- The restore ----

void gamePlayManager::onEnable() {
    engine::SettingsStore& store = runtime().store();
    restoreMatchKind();
    for (Side side : bothSides)
        if (store.getInt(keysOf(side).timeOut) == 1) of(side).tOut->setInteractable(false);
    const std::optional<Side> firstServer = restoreFirstServer();
    for (Side side : bothSides)
        startPlaces_[index(side)] = {of(side).nameLeft->text(), of(side).nameRight->text()};

    platform::LocalDate today = runtime().platform().device.localDate();
    showDateTxt_->setText(padded(today.day, 2) + "-" + padded(today.month, 2) + "-" + padded(today.year, 4));

    for (Side side : bothSides) of(side).name->setText(store.getString(keysOf(side).name));
    for (Side side : bothSides) of(side).setOwn->setText(decimal(store.getInt(keysOf(side).own)));
    restoreSetLayout();
    restoreSetNumber();
    for (int k = 1; k <= 7; ++k)
        for (Side side : bothSides)
            of(side).history[k - 1]->setText(store.getString(app::record::historyKey(k, side)));
    finalResultScreen_->setText(description_->text());

    setInPlay_ = setOfRecord(firstServer);
    // A board opened on a score that points have already been played to shows their service.
    showService();
    showExpedite();
    showCards();
    showBreaks();
}

void gamePlayManager::restoreMatchKind() {
    engine::SettingsStore& store = runtime().store();
    std::int64_t match = store.getInt(key::match);
    if (match == 1) {
        matchDescription_->setText("SINGLE MATCH");
        return;
    }
    if (match != 2) return;
    matchDescription_->setText("DOUBLE MATCH");
    for (Side side : bothSides) of(side).NA->hide();
    for (Side side : bothSides) {
        of(side).nameLeft->show();
        of(side).nameRight->show();
    }
    for (Side side : bothSides) {
        const SideKeys& k = keysOf(side);
        SideElements& s = of(side);
        std::int64_t position = store.getInt(k.position);
        if (position == 1) {
            s.nameLeft->setText(store.getString(k.name));
            s.nameRight->setText(store.getString(k.partner));
        } else if (position == 2) {
            s.nameRight->setText(store.getString(k.name));
            s.nameLeft->setText(store.getString(k.partner));
        }
    }
}

std::optional<Side> gamePlayManager::restoreFirstServer() {
    // A new set gives the first service to the side that did not serve first in the set before.
    engine::SettingsStore& store = runtime().store();
    std::int64_t changingSet = store.getInt(key::changingSet);
    std::int64_t originalServe = store.getInt(key::Originalserve);
    std::optional<Side> first;
    if (changingSet == 1) {
        if (originalServe == 1) {
            store.setInt(key::Originalserve, 2);
            store.setInt(key::changingSet, 0);
            first = Side::Two;
        } else if (store.getInt(key::Originalserve) == 2) {
            store.setInt(key::Originalserve, 1);
            store.setInt(key::changingSet, 0);
            first = Side::One;
        }
    } else if (originalServe == 1) {
        first = Side::One;
    } else if (originalServe == 2) {
        first = Side::Two;
    }
    if (first) showFirstServer(*first);
    return first;
}

void gamePlayManager::restoreSetLayout() {
    engine::SettingsStore& store = runtime().store();
    std::int64_t setCount = store.getInt(key::Set);
    if (!rules::validSetCount(setCount)) return;
    const int n = static_cast<int>(setCount);
    for (int k = 1; k <= n; ++k) set_[k - 1]->show();
    for (int k = 1; k <= n; ++k) scoreDisplay_[cellOf(n, k) - 1]->show();
    for (int k = 1; k <= n; ++k) {
        scoreDisplay_[cellOf(n, k) - 1]->child(0)->child(0)->setText(ordinal(k));
        showSetRecord(n, k);
    }
    description_->setText(app::setsDescription(n, store.getInt(key::noOfPoints)));
}

void gamePlayManager::showSetRecord(int n, int k) {
    engine::SettingsStore& store = runtime().store();
    std::string score = store.getString(app::record::setScoreKey(n, k));
    scoreLabel(cellOf(n, k))->setText(score);
    scoreShare_[k - 1]->setText(score);
    // Sets that every match plays always show their separators; the others only once played.
    std::string hour = store.getString(app::record::hourKey(n, k));
    bool mayNeverBePlayed = k > (n + 1) / 2;
    TimeDisplaySet_[k - 1]->setText(mayNeverBePlayed && hour.empty()
                                        ? std::string()
                                        : duration(hour, store.getString(app::record::minKey(n, k)),
                                                   store.getString(app::record::secKey(n, k))));
}

void gamePlayManager::restoreSetNumber() {
    std::int64_t k = runtime().store().getInt(key::CurrentSet);
    if (k < 1) return;
    const char* suffix = k == 1 ? "st Set." : k == 2 ? "nd Set." : k == 3 ? "rd Set." : "th Set.";
    currentSet_->setText(decimal(k) + suffix);
}

// ---- The per-frame pass ----

void gamePlayManager::update(double elapsedSeconds) {
    const std::int64_t elapsedUs = engine::toMicroseconds(elapsedSeconds);

    if (of(Side::One).tossImage->markDrawn() || of(Side::Two).tossImage->markDrawn()) tossOkBtn_->show();

    if (TimeOut_) countDown(elapsedUs);

    if (!timeBool_) {
        timeUs_ += elapsedUs;
        showClock();
    }
    expediteFrame(elapsedUs);
    breakFrame(elapsedUs);
    // The clock's label and the countdown change on whole seconds; a loop that sleeps between
    // frames wakes then, and only then, for them.
    const std::int64_t now = runtime().nowUs();
    if (!timeBool_) frameAt(now + secondUs - timeUs_ % secondUs);
    if (TimeOut_ && timeOutTimeUs_ > 0)
        frameAt(now + (timeOutTimeUs_ % secondUs == 0 ? secondUs : timeOutTimeUs_ % secondUs));

    applyMinusRule();

    followRecord();
    if (!setDecided_ && setInPlay_.over()) decideSet();
}

void gamePlayManager::applyMinusRule() {
    engine::SettingsStore& store = runtime().store();
    for (Side side : bothSides)
        of(side).minus->setInteractable(store.getInt(keysOf(side).score) >= 1 && !TimeOut_);
}

void gamePlayManager::countDown(std::int64_t elapsedUs) {
    timeOutTimeUs_ -= elapsedUs;
    std::int64_t left = (timeOutTimeUs_ / secondUs) % 60;
    if (team1_)
        of(Side::One).timeOutTxt->setText(decimal(left));
    else if (team2_)
        of(Side::Two).timeOutTxt->setText(decimal(left));
    if (left < 1) endTimeOut();
}

void gamePlayManager::endTimeOut() {
    timeOutCommontrue();
    for (Side side : bothSides) of(side).timeOutTxt->setText("");
}

void gamePlayManager::showClock() {
    std::int64_t s = timeUs_ / secondUs;
    hrLabel_->setText(padded(s / 3600, 2));
    minLabel_->setText(padded(s / 60 % 60, 2));
    secLabel_->setText(padded(s % 60, 2));
}

// ---- Points ----

void gamePlayManager::addTeam1() { buttons_.press(waitForaddTeam1Click()); }
void gamePlayManager::addTeam2() { buttons_.press(waitForaddTeam2Click()); }
void gamePlayManager::lessTeam1() { buttons_.press(waitForlessTeam1Click()); }
void gamePlayManager::lessTeam2() { buttons_.press(waitForlessTeam2Click()); }

engine::Step gamePlayManager::waitForaddTeam1Click() { return waitForAdd(Side::One); }
engine::Step gamePlayManager::waitForaddTeam2Click() { return waitForAdd(Side::Two); }
engine::Step gamePlayManager::waitForlessTeam1Click() { return waitForLess(Side::One); }
engine::Step gamePlayManager::waitForlessTeam2Click() { return waitForLess(Side::Two); }

engine::Step gamePlayManager::waitForAdd(Side side) {
    auto pending = notePending(side, true);
    co_await buttons_.wait(pointWait);
    pending.reset();
    addPoint(side);
}

void gamePlayManager::addPoint(Side side) {
    followRecord();
    // A tap that came in just after the deciding one must not change the decided set: its
    // record is written from the scores 0.3 s after the decision.
    if (setIsOver()) return;
    setInPlay_.add(side);
    newRally();
    if (std::exchange(practice_, false)) breakLeftUs_ = 0;
    engine::SettingsStore& store = runtime().store();
    const char* scoreKey = keysOf(side).score;
    store.setInt(scoreKey, setInPlay_.score(side));
    of(side).scoreText->setText(decimal(store.getInt(scoreKey)));
    if (historyLabel(side)) showHistory(rules::rowsAfterPoint(historyRows(), side, setInPlay_.score(side)));
    // A set won before 10 : 10 is decided at once; the others in the next per-frame pass.
    if (auto result = setInPlay_.result();
        result && setInPlay_.score(other(result->winner)) < rules::winningPoints - 1)
        decideSet();
    serveChangeAdd();
    showBreaks();
    if (pointListener_) pointListener_->pointAdded(side);
}

engine::Step gamePlayManager::waitForLess(Side side) {
    auto pending = notePending(side, false);
    co_await buttons_.wait(pointWait);
    pending.reset();
    followRecord();
    if (setIsOver()) co_return;
    // Two quick taps at 1 both pass the minus rule, which looks before the wait: the count
    // itself never goes below 0.
    const std::int64_t before = setInPlay_.score(side);
    if (before < 1) co_return;
    if (historyLabel(side)) showHistory(rules::rowsAfterTakeBack(historyRows(), side, before));
    setInPlay_.takeBack(side);
    newRally();
    engine::SettingsStore& store = runtime().store();
    const char* scoreKey = keysOf(side).score;
    store.setInt(scoreKey, setInPlay_.score(side));
    of(side).scoreText->setText(decimal(store.getInt(scoreKey)));
    serveChangeLess();
    showBreaks();
    if (pointListener_) pointListener_->pointTakenBack(side);
}

std::shared_ptr<const gamePlayManager::PendingPoint> gamePlayManager::notePending(Side side, bool added) {
    std::erase_if(pending_, [](const auto& entry) { return entry.expired(); });
    auto entry = std::make_shared<const PendingPoint>(PendingPoint{side, added});
    pending_.push_back(entry);
    return entry;
}

std::vector<gamePlayManager::PendingPoint> gamePlayManager::pendingPoints() const {
    std::vector<PendingPoint> out;
    for (const auto& entry : pending_)
        if (auto live = entry.lock()) out.push_back(*live);
    return out;
}

Element* gamePlayManager::historyLabel(Side side) const {
    engine::SettingsStore& store = runtime().store();
    std::optional<int> k = app::record::historySet(store.getInt(key::Set), store.getInt(key::CurrentSet));
    return k ? of(side).history[static_cast<std::size_t>(*k - 1)] : nullptr;
}

rules::Rows gamePlayManager::historyRows() const {
    const Element* a = historyLabel(Side::One);
    const Element* b = historyLabel(Side::Two);
    return a && b ? rules::Rows{a->text(), b->text()} : rules::Rows{};
}

void gamePlayManager::showHistory(const rules::Rows& rows) {
    for (Side side : bothSides) historyLabel(side)->setText(rows[index(side)]);
}

rules::SetRules gamePlayManager::setRules(std::optional<Side> firstServer) const {
    engine::SettingsStore& store = runtime().store();
    rules::SetRules set;
    set.pointsToWin = store.getInt(key::noOfPoints);
    set.doubles = store.getInt(key::match) == 2;
    set.firstServer = firstServer;
    set.lastPossibleSet = rules::lastPossibleSet(store.getInt(key::Set), store.getInt(key::CurrentSet));
    if (expedite_.since) set.expedite = rules::expediteInSet(*expedite_.since, store.getInt(key::CurrentSet));
    return set;
}

rules::Set gamePlayManager::setOfRecord(std::optional<Side> firstServer) const {
    engine::SettingsStore& store = runtime().store();
    const rules::Rows rows = historyRows();
    return rules::setOfRows(setRules(firstServer), rows[0], rows[1],
                            {store.getInt(key::TeamAScore), store.getInt(key::TeamBScore)});
}

void gamePlayManager::followRecord() {
    engine::SettingsStore& store = runtime().store();
    const std::optional<Side> firstServer = setInPlay_.rules().firstServer;
    if (store.getInt(key::TeamAScore) != setInPlay_.score(Side::One) ||
        store.getInt(key::TeamBScore) != setInPlay_.score(Side::Two) ||
        setRules(firstServer) != setInPlay_.rules())
        setInPlay_ = setOfRecord(firstServer);
}

// ---- Service ----

void gamePlayManager::showFirstServer(Side side) {
    of(side).serveTxt->show();
    of(side).rightArrow->show();
    of(other(side)).serveTxt->hide();
    of(other(side)).rightArrow->hide();
    for (Side s : bothSides) of(s).leftArrow->hide();
}

void gamePlayManager::handServiceTo(Side side) {
    of(other(side)).serveTxt->hide();
    of(side).serveTxt->show();
    of(other(side)).rightArrow->hide();
    of(side).rightArrow->show();
}

std::array<std::string, 2> gamePlayManager::placesOf(Side side, bool swapped) const {
    std::array<std::string, 2> places = startPlaces_[index(side)];
    if (!swapped) return places;
    // Each name label that holds one of the pair's names takes the other's; what else a label
    // holds stays (in singles they hold no name, and are hidden).
    engine::SettingsStore& store = runtime().store();
    const std::string first = store.getString(keysOf(side).name);
    const std::string second = store.getString(keysOf(side).partner);
    for (std::string& place : places) place = place == second ? first : place == first ? second : place;
    return places;
}

std::string gamePlayManager::rightPlayer(Side side) const {
    return placesOf(side, setInPlay_.placesSwapped(side))[1];
}

// After a point and after a take-back the record's service counter and the board show the
// service as the rules give it for the set.
void gamePlayManager::serveChangeAdd() {
    runtime().store().setInt(key::serveDo, setInPlay_.service().serveDo);
    showService();
}
void gamePlayManager::serveChangeLess() { serveChangeAdd(); }

// The serve marker and right arrow of the server (none shown when the match never said who
// serves), and in doubles the places of both sides' players.
void gamePlayManager::showService() {
    if (auto server = setInPlay_.server()) handServiceTo(*server);
    for (Side side : bothSides) placePlayers(side, setInPlay_.placesSwapped(side));
}

void gamePlayManager::placePlayers(Side side, bool swapped) {
    const auto [left, right] = placesOf(side, swapped);
    of(side).nameLeft->setText(left);
    of(side).nameRight->setText(right);
}

// ---- Set and match decision ----

bool gamePlayManager::setIsOver() const { return setDecided_ || setInPlay_.over(); }

void gamePlayManager::decideSet() {
    const rules::SetResult result = *setInPlay_.result();
    setResultSteps();
    engine::SettingsStore& store = runtime().store();
    // The sets won before this one: the set itself is counted 0.3 s later.
    const bool winsMatch = rules::winsMatch(store.getInt(key::Set), store.getInt(keysOf(result.winner).own));
    messageBefore_ = resultMessage_->text();
    resultMessage_->setText(
        app::resultMessage(store.getString(keysOf(result.winner).name), result.end, winsMatch));
    if (winsMatch) own_ = true;
    // The interval before the next set, when there is one.
    practice_ = false;
    breakLeftUs_ = winsMatch ? 0 : rules::intervalUs;
    showBreaks();
}

void gamePlayManager::setResultSteps() {
    setDecided_ = true;
    resultDisplay_->show();
    start(waitforShow());
    timeBool_ = true;
    for (Side side : bothSides) of(side).minus->setInteractable(false);
    downScoreDisplay();
}

// ---- Set records ----

void gamePlayManager::downScoreDisplay() { buttons_.press(waitFordownScoreDisplayClick()); }

engine::Step gamePlayManager::waitFordownScoreDisplayClick() {
    const std::uint64_t decision = reopenings_;
    co_await buttons_.wait(pointWait);
    // The set reopened before its record was written: there is nothing to record.
    if (decision != reopenings_) co_return;
    engine::SettingsStore& store = runtime().store();
    std::int64_t setCount = store.getInt(key::Set);
    if (!rules::validSetCount(setCount)) co_return;
    const int n = static_cast<int>(setCount);
    const std::int64_t current = n == 1 ? 1 : store.getInt(key::CurrentSet);
    const std::int64_t a = store.getInt(key::TeamAScore);
    const std::int64_t b = store.getInt(key::TeamBScore);

    if (current >= 1 && current <= n) {
        const int k = static_cast<int>(current);
        const std::string scoreKey = app::record::setScoreKey(n, k);
        Element* label = scoreLabel(cellOf(n, k));
        label->setText(decimal(a) + " : " + decimal(b));
        store.setString(scoreKey, label->text());
        store.setString(app::record::hourKey(n, k), hrLabel_->text());
        store.setString(app::record::minKey(n, k), minLabel_->text());
        store.setString(app::record::secKey(n, k), secLabel_->text());
        scoreShare_[k - 1]->setText(store.getString(scoreKey));
        TimeDisplaySet_[k - 1]->setText(duration(store.getString(app::record::hourKey(n, k)),
                                                 store.getString(app::record::minKey(n, k)),
                                                 store.getString(app::record::secKey(n, k))));
    }
    if (n != 1) description_->setText(app::setsDescription(n, store.getInt(key::noOfPoints)));

    const char* winnerKey = a > b ? key::ownTeamA : key::ownTeamB;
    store.setInt(winnerKey, saturatingAdd(store.getInt(winnerKey), 1));
    for (Side side : bothSides) of(side).setOwn->setText(decimal(store.getInt(keysOf(side).own)));
    setRecorded_ = true;
}

// ---- Reopening a decided set ----

// UNDO is the other answer of the result panel: one latch with OK.
void gamePlayManager::resultUndoBtn() { buttons_.pressOnce(waiting_.page, waitForresultUndoBtnClick()); }

engine::Step gamePlayManager::waitForresultUndoBtnClick() {
    auto held = waiting_.page.hold();
    co_await buttons_.wait(pointWait);
    reopenSet();
}

void gamePlayManager::reopenSet() {
    // After OK the finished sets stay finished: the final result screen is the match's last state.
    if (!setDecided_ || shareScreen_->shown()) return;
    followRecord();
    const std::optional<rules::SetResult> result = setInPlay_.result();
    if (!result) return;
    if (setRecorded_) unrecordSet();

    // The deciding point goes as a take-back of the set's last point does.
    const Side winner = result->winner;
    if (historyLabel(winner))
        showHistory(rules::rowsAfterTakeBack(historyRows(), winner, setInPlay_.score(winner)));
    setInPlay_.reopen();
    newRally();
    engine::SettingsStore& store = runtime().store();
    store.setInt(keysOf(winner).score, setInPlay_.score(winner));
    of(winner).scoreText->setText(decimal(store.getInt(keysOf(winner).score)));
    serveChangeLess();

    // The board as the point found it: the panel gone, the clock running on from where the
    // decision stopped it, the minus buttons usable again.
    ++reopenings_;
    setDecided_ = false;
    setRecorded_ = false;
    own_ = false;
    resultDisplay_->hide();
    resultMessage_->setText(messageBefore_);
    timeBool_ = false;
    breakLeftUs_ = 0;
    showBreaks();
    applyMinusRule();
    if (pointListener_) pointListener_->pointTakenBack(winner);
}

void gamePlayManager::unrecordSet() {
    engine::SettingsStore& store = runtime().store();
    const std::int64_t setCount = store.getInt(key::Set);
    if (!rules::validSetCount(setCount)) return;
    const int n = static_cast<int>(setCount);
    const std::int64_t current = n == 1 ? 1 : store.getInt(key::CurrentSet);
    if (current >= 1 && current <= n) {
        const int k = static_cast<int>(current);
        for (const std::string& recordKey : {app::record::setScoreKey(n, k), app::record::hourKey(n, k),
                                             app::record::minKey(n, k), app::record::secKey(n, k)})
            store.setString(recordKey, "");
        showSetRecord(n, k);
    }
    // The set was counted for the side with more points, as it is taken back from.
    const char* winnerKey =
        store.getInt(key::TeamAScore) > store.getInt(key::TeamBScore) ? key::ownTeamA : key::ownTeamB;
    store.setInt(winnerKey, std::max<std::int64_t>(0, saturatingAdd(store.getInt(winnerKey), -1)));
    for (Side side : bothSides) of(side).setOwn->setText(decimal(store.getInt(keysOf(side).own)));
}

// ---- Next set and end of match ----

void gamePlayManager::resultOKBtn() { buttons_.pressOnce(waiting_.page, waitForresultOKBtnClick()); }

engine::Step gamePlayManager::waitForresultOKBtnClick() {
    auto held = waiting_.page.hold();
    co_await buttons_.wait(pointWait);
    if (own_)
        finalResultScreenTexts();
    else
        nextSet();
}

void gamePlayManager::finalResultScreenTexts() {
    engine::SettingsStore& store = runtime().store();
    shareScreen_->show();
    start(waitforShow());
    finalResult_->setText(resultMessage_->text());
    setAndDate_->setText(showDateTxt_->text());
    matchBetween_->setText(app::matchBetween(store.getString(key::Team1Name), store.getString(key::Team2Name),
                                             store.getInt(key::ownTeamA), store.getInt(key::ownTeamB)));

    if (const char* kind = app::matchKind(store.getInt(key::match))) matchSingleOrDouble_->setText(kind);

    const std::int64_t toss = store.getInt(key::toss);
    if (toss == 1 || toss == 2)
        if (auto line = app::tossLine(store.getString(toss == 1 ? key::Team1Name : key::Team2Name),
                                      store.getInt(key::choiceSelected)))
            tossOwnBy_->setText(*line);
}

void gamePlayManager::nextSet() {
    engine::SettingsStore& store = runtime().store();
    for (int k = 1; k <= 7; ++k)
        for (Side side : bothSides)
            store.setString(app::record::historyKey(k, side), of(side).history[k - 1]->text());
    store.setInt(key::TeamAScore, 0);
    store.setInt(key::TeamBScore, 0);
    // Every move, the one to a seventh set included, starts the service afresh with the
    // other side serving first.
    store.setInt(key::CurrentSet, saturatingAdd(store.getInt(key::CurrentSet), 1));
    store.setInt(key::serveDo, 0);
    store.setInt(key::changingSet, 1);
    runtime().requestSceneLoad("GamePlay");
}

// ---- The expedite system ----

void gamePlayManager::expediteFrame(std::int64_t elapsedUs) {
    if (timeBool_ || TimeOut_ || expedite_.asking) return;
    expedite_.playUs = std::min(app::longestClockUs, expedite_.playUs + elapsedUs);
    if (!setDecided_ && rules::expediteDue(setInPlay_, expedite_.playUs)) {
        expedite_.asking = true;
        ++expediteChanges_;
        showExpedite();
    }
}

void gamePlayManager::expediteBallInPlay() {
    buttons_.pressOnce(waiting_.expedite, waitForExpediteStart(rules::BallInPlay::Yes));
}
void gamePlayManager::expediteBallNotInPlay() {
    buttons_.pressOnce(waiting_.expedite, waitForExpediteStart(rules::BallInPlay::No));
}
void gamePlayManager::expediteRequest() { buttons_.press(waitForExpediteRequestClick()); }
// Between rallies the ball is not in play.
void gamePlayManager::expediteConfirmYes() {
    buttons_.pressOnce(waiting_.expedite, waitForExpediteStart(rules::BallInPlay::No));
}
void gamePlayManager::expediteConfirmNo() {
    buttons_.pressOnce(waiting_.expedite, waitForExpediteConfirmNoClick());
}
void gamePlayManager::expediteReturn() { buttons_.press(waitForExpediteReturnClick()); }

engine::Step gamePlayManager::waitForExpediteStart(rules::BallInPlay ball) {
    auto held = waiting_.expedite.hold();
    co_await buttons_.wait(pointWait);
    startExpedite(ball);
}

engine::Step gamePlayManager::waitForExpediteRequestClick() {
    co_await buttons_.wait(pointWait);
    if (!expedite_.since && !setIsOver()) expediteElements_.confirm->show();
}

engine::Step gamePlayManager::waitForExpediteConfirmNoClick() {
    auto held = waiting_.expedite.hold();
    co_await buttons_.wait(pointWait);
    expediteElements_.confirm->hide();
}

void gamePlayManager::startExpedite(rules::BallInPlay ball) {
    expediteElements_.confirm->hide();
    expedite_.asking = false;
    ++expediteChanges_;
    if (!expedite_.since && !setIsOver()) {
        followRecord();
        const std::int64_t set = std::max<std::int64_t>(1, runtime().store().getInt(key::CurrentSet));
        expedite_.since = rules::ExpediteSince{set, rules::expediteFrom(setInPlay_, ball)};
        expedite_.returns = 0;
        setInPlay_ = setOfRecord(setInPlay_.rules().firstServer);
        serveChangeAdd();
    }
    showExpedite();
}

void gamePlayManager::continueMatch(const app::SetToSet& before) {
    expedite_.since = before.expedite;
    expedite_.returns = 0;
    cards_ = before.cards;
    ++expediteChanges_;
    setInPlay_ = setOfRecord(setInPlay_.rules().firstServer);
    serveChangeAdd();
    showExpedite();
    // What is left of a penalty of 2 points when the first ended the set before.
    const std::int64_t owed = std::exchange(cards_.owed, 0);
    for (std::int64_t i = 0; i < owed; ++i) addPoint(cards_.owedTo);
    showCards();
}

engine::Step gamePlayManager::waitForExpediteReturnClick() {
    co_await buttons_.wait(pointWait);
    followRecord();
    const std::optional<Side> server = setInPlay_.server();
    if (!setInPlay_.rules().expedite || setIsOver() || TimeOut_) co_return;
    ++expedite_.returns;
    ++expediteChanges_;
    showExpedite();
    // The receiving side's 13th good return of the rally wins it the point.
    if (server && rules::returnsScore(expedite_.returns)) addPoint(other(*server));
}

void gamePlayManager::newRally() {
    if (expedite_.returns == 0) return;
    expedite_.returns = 0;
    ++expediteChanges_;
    showExpedite();
}

void gamePlayManager::showExpedite() {
    const bool on = setInPlay_.rules().expedite.has_value();
    expediteElements_.ask->setShown(expedite_.asking);
    expediteElements_.bar->setShown(on);
    expediteElements_.count->setText(decimal(expedite_.returns));
    expediteElements_.request->setInteractable(!expedite_.since);
}

// ---- Cards ----

void gamePlayManager::cardTeam1() { buttons_.press(waitForCardClick(Side::One)); }
void gamePlayManager::cardTeam2() { buttons_.press(waitForCardClick(Side::Two)); }
void gamePlayManager::cardConfirmYes() { buttons_.pressOnce(waiting_.card, waitForCardConfirmYesClick()); }
void gamePlayManager::cardConfirmNo() { buttons_.pressOnce(waiting_.card, waitForCardConfirmNoClick()); }
void gamePlayManager::awardTeam1() { buttons_.pressOnce(waiting_.card, waitForAwardClick(Side::One)); }
void gamePlayManager::awardTeam2() { buttons_.pressOnce(waiting_.card, waitForAwardClick(Side::Two)); }
void gamePlayManager::refereeClose() { buttons_.pressOnce(waiting_.card, waitForRefereeCloseClick()); }

engine::Step gamePlayManager::waitForCardClick(Side side) {
    co_await buttons_.wait(pointWait);
    if (setIsOver() || cards_.awarded) co_return;
    cardFor_ = side;
    const rules::Card card = cards_.next(side);
    cardElements_.confirmText->setText(std::string(rules::cardTitle(card)) + " for " +
                                       runtime().store().getString(keysOf(side).name) + "?");
    cardElements_.confirm->show();
}

engine::Step gamePlayManager::waitForCardConfirmYesClick() {
    auto held = waiting_.card.hold();
    co_await buttons_.wait(pointWait);
    cardElements_.confirm->hide();
    cardElements_.confirmText->setText("");
    giveCard(cardFor_);
}

engine::Step gamePlayManager::waitForCardConfirmNoClick() {
    auto held = waiting_.card.hold();
    co_await buttons_.wait(pointWait);
    cardElements_.confirm->hide();
    cardElements_.confirmText->setText("");
}

engine::Step gamePlayManager::waitForAwardClick(Side side) {
    auto held = waiting_.card.hold();
    co_await buttons_.wait(pointWait);
    awardMatch(side);
}

engine::Step gamePlayManager::waitForRefereeCloseClick() {
    auto held = waiting_.card.hold();
    co_await buttons_.wait(pointWait);
    cardElements_.referee->hide();
}

void gamePlayManager::giveCard(Side side) {
    followRecord();
    if (setIsOver() || cards_.awarded) return;
    engine::SettingsStore& store = runtime().store();
    const rules::Card card = cards_.next(side);
    cards_.given.push_back({side,
                            card,
                            std::max<std::int64_t>(1, store.getInt(key::CurrentSet)),
                            {setInPlay_.score(Side::One), setInPlay_.score(Side::Two)},
                            timeUs_ / secondUs});
    ++expediteChanges_;
    // Penalty points are points like a rally's: the one that ends the set ends it.
    const std::int64_t points = rules::penaltyPoints(card);
    for (std::int64_t i = 0; i < points; ++i) {
        if (setIsOver()) {
            cards_.owed = points - i;
            cards_.owedTo = other(side);
            break;
        }
        addPoint(other(side));
    }
    if (card == rules::Card::Referee) {
        cardElements_.refereeText->setText(store.getString(keysOf(side).name) + ": " +
                                           rules::cardTitle(card));
        cardElements_.referee->show();
    }
    showCards();
}

void gamePlayManager::awardMatch(Side side) {
    if (cards_.awarded || shareScreen_->shown()) return;
    cards_.awarded = side;
    ++expediteChanges_;
    cardElements_.referee->hide();
    resultDisplay_->hide();
    messageBefore_ = resultMessage_->text();
    resultMessage_->setText(app::awardedMessage(runtime().store().getString(keysOf(side).name)));
    own_ = true;
    timeBool_ = true;
    finalResultScreenTexts();
}

void gamePlayManager::showCards() {
    engine::SettingsStore& store = runtime().store();
    for (Side side : bothSides) {
        const std::string name = store.getString(keysOf(side).name);
        cardElements_.give[index(side)]->setText("CARD: " + name + " (" +
                                                 rules::cardTitle(cards_.next(side)) + ")");
        cardElements_.award[index(side)]->setText("AWARD TO " + name);
    }
    cardElements_.onFinal->setText(
        app::cardLines(cards_.given, {store.getString(key::Team1Name), store.getString(key::Team2Name)}));
}

// ---- Breaks ----

void gamePlayManager::practiceStart() { buttons_.press(waitForPracticeStartClick()); }
void gamePlayManager::practiceEnd() { buttons_.press(waitForPracticeEndClick()); }

engine::Step gamePlayManager::waitForPracticeEndClick() {
    co_await buttons_.wait(pointWait);
    if (!practice_) co_return;
    practice_ = false;
    breakLeftUs_ = 0;
    showBreaks();
}

engine::Step gamePlayManager::waitForPracticeStartClick() {
    co_await buttons_.wait(pointWait);
    if (runtime().store().getInt(key::CurrentSet) > 1 || setInPlay_.pointsPlayed() > 0 || setIsOver())
        co_return;
    practice_ = true;
    breakLeftUs_ = rules::practiceUs;
    ++expediteChanges_;
    showBreaks();
}

void gamePlayManager::breakFrame(std::int64_t elapsedUs) {
    const bool interval = !practice_ && resultDisplay_->shown() && !own_;
    if ((!practice_ && !interval) || breakLeftUs_ <= 0) return;
    const std::int64_t secondsBefore = (breakLeftUs_ + secondUs - 1) / secondUs;
    breakLeftUs_ = std::max<std::int64_t>(0, breakLeftUs_ - elapsedUs);
    if ((breakLeftUs_ + secondUs - 1) / secondUs != secondsBefore) showBreaks();
    if (breakLeftUs_ > 0)
        frameAt(runtime().nowUs() + (breakLeftUs_ % secondUs == 0 ? secondUs : breakLeftUs_ % secondUs));
}

void gamePlayManager::showBreaks() {
    // Whole seconds left, rounded up: "1 : 00" from the start, "0 : 00" once it is over.
    const std::int64_t left = (breakLeftUs_ + secondUs - 1) / secondUs;
    const std::string count = decimal(left / 60) + " : " + padded(left % 60, 2);
    breakElements_.practiceBar->setShown(practice_);
    breakElements_.practice->setText(practice_ ? "PRACTICE  " + count : "");
    breakElements_.start->setInteractable(!practice_ && runtime().store().getInt(key::CurrentSet) <= 1 &&
                                          setInPlay_.pointsPlayed() == 0 && !setIsOver());
    const bool interval = !practice_ && setDecided_ && !own_;
    breakElements_.interval->setText(interval ? "INTERVAL  " + count : "");
    breakElements_.towel->setShown(rules::towellingMoment(setInPlay_) && !setIsOver());
}

// ---- Time-outs ----

// One time-out at a time: while either side's step waits, both buttons only click, so one
// tap never spends both sides' time-outs.
void gamePlayManager::timeOut1team1() { buttons_.pressOnce(waiting_.timeOut, waitFotimeOut1team1Click()); }
void gamePlayManager::timeOut1team2() { buttons_.pressOnce(waiting_.timeOut, waitFotimeOut1team2Click()); }

engine::Step gamePlayManager::waitFotimeOut1team1Click() { return waitForTimeOut(Side::One); }
engine::Step gamePlayManager::waitFotimeOut1team2Click() { return waitForTimeOut(Side::Two); }

engine::Step gamePlayManager::waitForTimeOut(Side side) {
    auto held = waiting_.timeOut.hold();
    co_await buttons_.wait(pointWait);
    (side == Side::One ? team1_ : team2_) = true;
    timeOutTimeUs_ = timeOutUs;
    TimeOut_ = true;
    runtime().store().setInt(keysOf(side).timeOut, 1);
    timeOutCommonfalse();
}

void gamePlayManager::timeOutEnd() { buttons_.press(waitForTimeOutEndClick()); }

engine::Step gamePlayManager::waitForTimeOutEndClick() {
    co_await engine::seconds(pointWait);
    // A second tap's step finds the time-out over.
    if (TimeOut_) endTimeOut();
}

bool gamePlayManager::timeOutCounting() const {
    return TimeOut_ && timeOutTimeUs_ < timeOutUs && (team1_ || team2_);
}

void gamePlayManager::timeOutCommonfalse() {
    for (Element* button : {of(Side::One).tOut, of(Side::Two).tOut, of(Side::One).add, of(Side::Two).add,
                            of(Side::One).minus, of(Side::Two).minus})
        button->setInteractable(false);
}

void gamePlayManager::timeOutCommontrue() {
    timeOutSound_->play();
    engine::SettingsStore& store = runtime().store();
    for (Side side : bothSides) of(side).tOut->setInteractable(store.getInt(keysOf(side).timeOut) != 1);
    for (Side side : bothSides) of(side).add->setInteractable(true);
    for (Side side : bothSides) of(side).minus->setInteractable(true);
    TimeOut_ = false;
    team1_ = false;
    team2_ = false;
}

// ---- The toss pop-up ----

void gamePlayManager::rotationDetailsdata() {
    app::showTossSideNames(runtime().store(), *of(Side::One).tossTeam, *of(Side::Two).tossTeam);
}

void gamePlayManager::Team1TossClick() { buttons_.press(waitForTeam1TossClick()); }
void gamePlayManager::Team2TossClick() { buttons_.press(waitForTeam2TossClick()); }
void gamePlayManager::TossOkClick() { buttons_.pressOnce(waiting_.page, waitForTossOkClick()); }

engine::Step gamePlayManager::waitForTeam1TossClick() { return waitForToss(Side::One); }
engine::Step gamePlayManager::waitForTeam2TossClick() { return waitForToss(Side::Two); }

engine::Step gamePlayManager::waitForToss(Side side) {
    co_await buttons_.wait(pointWait);
    of(Side::One).tossImage->setMarkDrawn(side == Side::One);
    of(Side::Two).tossImage->setMarkDrawn(side == Side::Two);
    runtime().store().setInt(key::toss, side == Side::One ? 1 : 2);
}

engine::Step gamePlayManager::waitForTossOkClick() {
    auto held = waiting_.page.hold();
    co_await buttons_.wait(pointWait);
    tossScreen_->hide();
}

// ---- Leaving the match, sharing, adverts ----

// The advert step starts between the click and the button's own step.
void gamePlayManager::mainMenuBtn() {
    buttons_.pressOnce(waiting_.page, waitforShow(), waitFormainMenuBtnClick());
}

// Yes and no are one choice: the first answer's step decides, the other only clicks.
void gamePlayManager::confirmationNoBtn() {
    buttons_.pressOnce(waiting_.confirmation, waitForconfirmationNoBtnClick());
}
void gamePlayManager::confirmationYesBtn() {
    buttons_.pressOnce(waiting_.confirmation, waitForconfirmationYesBtnClick());
}
void gamePlayManager::shareBtn() { buttons_.pressOnce(waiting_.page, waitForShareBtnClick()); }

engine::Step gamePlayManager::waitFormainMenuBtnClick() {
    auto held = waiting_.page.hold();
    co_await buttons_.wait(pointWait);
    // A second press while the confirmation is already up must not forget that the clock ran.
    if (!confirmationScreen_->shown()) clockRanBeforeConfirmation_ = !timeBool_;
    timeBool_ = true;
    showLeaveText();
    confirmationScreen_->show();
}

// The same confirmation leaves a match in play, whose score goes, and a won one, which the
// archive has kept since its deciding set was recorded.
void gamePlayManager::showLeaveText() {
    const bool kept = own_ && (setRecorded_ || cards_.awarded);
    leaveText_->setText(kept ? "The match is kept in MATCHES." : "Its score will be lost.");
}

engine::Step gamePlayManager::waitForconfirmationNoBtnClick() {
    auto held = waiting_.confirmation.hold();
    co_await buttons_.wait(confirmationWait);
    // The clock of a decided set stays where the decision stopped it.
    if (clockRanBeforeConfirmation_ && !setDecided_) timeBool_ = false;
    confirmationScreen_->hide();
}

// The match is left here: every other step of it still waiting is dropped with the scene, so
// nothing of the left match lands in the record that the reset has just cleared.
engine::Step gamePlayManager::waitForconfirmationYesBtnClick() {
    auto held = waiting_.confirmation.hold();
    co_await buttons_.wait(confirmationWait);
    buttons_.leave();
    app::record::reset(runtime().store());
    runtime().requestSceneLoad("MainMenu");
}

engine::Step gamePlayManager::waitForShareBtnClick() {
    auto held = waiting_.page.hold();
    co_await buttons_.wait(pointWait);
    app::sharing::startResultShare(*shareDetails_, *mainMenuBtnOnFinal_, *shareBtnOnFinal_);
}

engine::Step gamePlayManager::waitforShow() {
    // A set reopened drops the advert its result panel asked for, as leaving the panel for the
    // next set drops it with the scene.
    const std::uint64_t asked = reopenings_;
    co_await buttons_.wait(advertWait);
    if (inter_ && asked == reopenings_) inter_->ShowInterstitial();
}

// ---- Snapshot and resume ----

app::BoardState gamePlayManager::boardState() const {
    app::BoardState b;
    for (Side side : bothSides) {
        const SideElements& s = of(side);
        const std::size_t i = index(side);
        for (int k = 0; k < 7; ++k)
            b.histories[i][static_cast<std::size_t>(k)] = s.history[static_cast<std::size_t>(k)]->text();
        b.addUsable[i] = s.add->interactable();
        b.minusUsable[i] = s.minus->interactable();
        b.timeOutUsable[i] = s.tOut->interactable();
        b.tossNames[i] = s.tossTeam->text();
        b.tossMarks[i] = s.tossImage->markDrawn();
    }
    b.clockUs = timeUs_;
    b.clockStopped = timeBool_;
    b.clockRanBeforeConfirmation = clockRanBeforeConfirmation_;
    b.setDecided = setDecided_;
    b.matchDecided = own_;
    b.resultShown = resultDisplay_->shown();
    b.resultMessage = resultMessage_->text();
    b.timeOut = TimeOut_;
    b.timeOutOf = {team1_, team2_};
    b.timeOutLeftUs = timeOutTimeUs_;
    b.confirmationShown = confirmationScreen_->shown();
    b.tossShown = tossScreen_->shown();
    b.tossOkShown = tossOkBtn_->shown();
    b.expedite = expedite_;
    b.cards = cards_;
    b.practice = practice_;
    b.breakLeftUs = breakLeftUs_;
    return b;
}

gamePlayManager::Revision gamePlayManager::revision() const {
    // The elements and flags that boardState() reads, each once.
    Revision r{runtime().store().revision(), setInPlay_.revision() + expediteChanges_};
    auto count = [&](const engine::Element* e) { r.elements += e->changes(); };
    for (const SideElements& s : sides_) {
        for (const engine::Element* history : s.history) count(history);
        for (const engine::Element* e : {s.add, s.minus, s.tOut, s.tossTeam, s.tossImage}) count(e);
    }
    for (const engine::Element* e :
         {resultDisplay_, resultMessage_, confirmationScreen_, tossScreen_, tossOkBtn_})
        count(e);
    unsigned bit = 0;
    for (bool flag :
         {timeBool_, clockRanBeforeConfirmation_, setDecided_, own_, TimeOut_, team1_, team2_, practice_})
        r.flags |= static_cast<unsigned>(flag) << bit++;
    return r;
}

void gamePlayManager::resumeBoard(const app::BoardState& b) {
    engine::SettingsStore& store = runtime().store();
    for (Side side : bothSides) {
        SideElements& s = of(side);
        const std::size_t i = index(side);
        s.scoreText->setText(decimal(store.getInt(keysOf(side).score)));
        for (int k = 0; k < 7; ++k)
            s.history[static_cast<std::size_t>(k)]->setText(b.histories[i][static_cast<std::size_t>(k)]);
        s.add->setInteractable(b.addUsable[i]);
        s.minus->setInteractable(b.minusUsable[i]);
        s.tOut->setInteractable(b.timeOutUsable[i]);
        s.tossTeam->setText(b.tossNames[i]);
        s.tossImage->setMarkDrawn(b.tossMarks[i]);
    }
    timeUs_ = b.clockUs;
    showClock();
    timeBool_ = b.clockStopped;
    clockRanBeforeConfirmation_ = b.clockRanBeforeConfirmation;
    setDecided_ = b.setDecided;
    setRecorded_ = b.setDecided &&
                   app::record::setInPlayCounted(store.getInt(key::Set), store.getInt(key::CurrentSet),
                                                 store.getInt(key::ownTeamA), store.getInt(key::ownTeamB));
    own_ = b.matchDecided;
    resultDisplay_->setShown(b.resultShown);
    resultMessage_->setText(b.resultMessage);
    TimeOut_ = b.timeOut;
    team1_ = b.timeOutOf[0];
    team2_ = b.timeOutOf[1];
    timeOutTimeUs_ = b.timeOutLeftUs;
    // The countdown shows from the first frame of the time-out on; before it, nothing.
    if (timeOutCounting())
        of(team1_ ? Side::One : Side::Two).timeOutTxt->setText(decimal((timeOutTimeUs_ / secondUs) % 60));
    confirmationScreen_->setShown(b.confirmationShown);
    showLeaveText();
    tossScreen_->setShown(b.tossShown);
    tossOkBtn_->setShown(b.tossOkShown);
    expedite_ = b.expedite;
    cards_ = b.cards;
    practice_ = b.practice;
    breakLeftUs_ = b.breakLeftUs;
    ++expediteChanges_;
    // The set stands where its histories and the record's score put it, and shows its service.
    setInPlay_ = setOfRecord(setInPlay_.rules().firstServer);
    showService();
    showExpedite();
    showCards();
    showBreaks();
    // A set kept at its deciding point, before its record: the record step runs again, as the
    // decision started it (the snapshot kept after the record has the set counted, so it runs
    // once).
    if (setDecided_ &&
        !app::record::setInPlayCounted(store.getInt(key::Set), store.getInt(key::CurrentSet),
                                       store.getInt(key::ownTeamA), store.getInt(key::ownTeamB)))
        start(waitFordownScoreDisplayClick());
    if (pointListener_) pointListener_->boardResumed();
}
