#include "app/scoreboard/gamePlayManager.h"

#include <initializer_list>
#include <limits>

#include "app/ads/InterstitialAdScene.h"
#include "app/ResultTexts.h"
#include "app/TossSideNames.h"
#include "engine/Runtime.h"

using engine::Element;
using engine::ElementKind;
using record::Side;
namespace key = record::key;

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
Side other(Side side) { return side == Side::One ? Side::Two : Side::One; }

constexpr double pointWait = 0.3;         // the scoreboard's buttons
constexpr double confirmationWait = 0.5;  // the exit confirmation's answers
constexpr double advertWait = 2.0;
constexpr std::int64_t secondUs = 1'000'000;
constexpr std::int64_t timeOutUs = 60 * secondUs;
// No set goes past the cap of 21 points a side.
constexpr std::int64_t maxPoints = 21;

std::string decimal(std::int64_t n) { return std::to_string(n); }

// At least `width` digits, with leading zeros ("{0:00}" for two).
std::string padded(std::int64_t n, std::size_t width) {
    std::string s = std::to_string(n);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

std::string duration(const std::string& hour, const std::string& min, const std::string& sec) {
    return hour + " : " + min + " : " + sec;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool validSetCount(std::int64_t n) { return n == 1 || n == 3 || n == 5 || n == 7; }

// Set k of an N-set match uses the score cell that centres the sets in play among the seven.
int cellOf(int n, int k) { return k + (7 - n) / 2; }

const char* ordinal(int k) {
    static const char* const names[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
    return names[k - 1];
}

// The service after `points` points of a set played forward from 0 : 0: it changes hands
// after every two points up to 10 : 10 and after every point from there on, and the counter
// of points since the last change stands still from 10 : 10 on.
struct ServiceAfter {
    std::int64_t handOvers;
    std::int64_t serveDo;
};

ServiceAfter serviceAfter(std::int64_t points) {
    constexpr std::int64_t tenAll = 20;
    if (points <= tenAll) return {points / 2, points % 2};
    return {tenAll / 2 + (points - tenAll), 0};
}

bool odd(std::int64_t n) { return n % 2 != 0; }

// The store may hold any 64-bit value (a damaged or edited file): counts saturate at the
// ends of the range instead of overflowing.
std::int64_t saturatingAdd(std::int64_t n, std::int64_t d) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if (d > 0 && n > most - d) return most;
    if (d < 0 && n < least - d) return least;
    return n + d;
}

// Whether one count leads the other by two or more, for any two counts.
bool leadOfTwo(std::int64_t a, std::int64_t b) {
    // The difference of two 64-bit counts always fits in 64 unsigned bits.
    auto difference = [](std::int64_t high, std::int64_t low) {
        return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    };
    return a > b ? difference(a, b) >= 2 : difference(b, a) >= 2;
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
    t.add("timeOut1team1", [this] { timeOut1team1(); });
    t.add("timeOut1team2", [this] { timeOut1team2(); });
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
    restoreFirstServer();
    setStart_.server = server();
    for (Side side : bothSides)
        setStart_.places[index(side)] = {of(side).nameLeft->text(), of(side).nameRight->text()};

    platform::LocalDate today = runtime().platform().device.localDate();
    showDateTxt_->setText(padded(today.day, 2) + "-" + padded(today.month, 2) + "-" + padded(today.year, 4));

    for (Side side : bothSides) of(side).name->setText(store.getString(keysOf(side).name));
    for (Side side : bothSides) of(side).setOwn->setText(decimal(store.getInt(keysOf(side).own)));
    restoreSetLayout();
    restoreSetNumber();
    for (int k = 1; k <= 7; ++k)
        for (Side side : bothSides)
            of(side).history[k - 1]->setText(store.getString(record::historyKey(k, side)));
    finalResultScreen_->setText(description_->text());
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

void gamePlayManager::restoreFirstServer() {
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
}

void gamePlayManager::restoreSetLayout() {
    engine::SettingsStore& store = runtime().store();
    std::int64_t setCount = store.getInt(key::Set);
    if (!validSetCount(setCount)) return;
    const int n = static_cast<int>(setCount);
    for (int k = 1; k <= n; ++k) set_[k - 1]->show();
    for (int k = 1; k <= n; ++k) scoreDisplay_[cellOf(n, k) - 1]->show();
    for (int k = 1; k <= n; ++k) {
        Element* cell = scoreDisplay_[cellOf(n, k) - 1];
        cell->child(0)->child(0)->setText(ordinal(k));
        std::string score = store.getString(record::setScoreKey(n, k));
        scoreLabel(cellOf(n, k))->setText(score);
        scoreShare_[k - 1]->setText(score);
        // Sets that every match plays always show their separators; the others only once played.
        std::string hour = store.getString(record::hourKey(n, k));
        bool mayNeverBePlayed = k > (n + 1) / 2;
        TimeDisplaySet_[k - 1]->setText(mayNeverBePlayed && hour.empty()
                                            ? std::string()
                                            : duration(hour, store.getString(record::minKey(n, k)),
                                                       store.getString(record::secKey(n, k))));
    }
    description_->setText(app::setsDescription(n, store.getInt(key::noOfPoints)));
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
    engine::SettingsStore& store = runtime().store();

    if (of(Side::One).tossImage->markDrawn() || of(Side::Two).tossImage->markDrawn()) tossOkBtn_->show();

    if (TimeOut_) countDown(elapsedUs);

    if (!timeBool_) {
        timeUs_ += elapsedUs;
        showClock();
    }
    // The clock's label and the countdown change on whole seconds; a loop that sleeps between
    // frames wakes then, and only then, for them.
    const std::int64_t now = runtime().nowUs();
    if (!timeBool_) frameAt(now + secondUs - timeUs_ % secondUs);
    if (TimeOut_ && timeOutTimeUs_ > 0)
        frameAt(now + (timeOutTimeUs_ % secondUs == 0 ? secondUs : timeOutTimeUs_ % secondUs));

    for (Side side : bothSides)
        of(side).minus->setInteractable(store.getInt(keysOf(side).score) >= 1 && !TimeOut_);

    if (differenceOfTwo_) deuceDecision();
}

void gamePlayManager::countDown(std::int64_t elapsedUs) {
    timeOutTimeUs_ -= elapsedUs;
    std::int64_t left = (timeOutTimeUs_ / secondUs) % 60;
    if (team1_)
        of(Side::One).timeOutTxt->setText(decimal(left));
    else if (team2_)
        of(Side::Two).timeOutTxt->setText(decimal(left));
    if (left < 1) {
        timeOutCommontrue();
        for (Side side : bothSides) of(side).timeOutTxt->setText("");
    }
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
    co_await engine::seconds(pointWait);
    pending.reset();
    // A tap that came in just after the deciding one must not change the decided set: its
    // record is written from the scores 0.3 s after the decision.
    if (setIsOver()) co_return;
    engine::SettingsStore& store = runtime().store();
    const char* scoreKey = keysOf(side).score;
    store.setInt(scoreKey, saturatingAdd(store.getInt(scoreKey), 1));
    of(side).scoreText->setText(decimal(store.getInt(scoreKey)));
    if (Element* mine = historyLabel(side)) {
        mine->setText(mine->text() + " " + of(side).scoreText->text());
        Element* theirs = historyLabel(other(side));
        theirs->setText(theirs->text() + " -");
    }
    pointCheck(side);
    serveChangeAdd();
    if (pointListener_) pointListener_->pointAdded(side);
}

engine::Step gamePlayManager::waitForLess(Side side) {
    auto pending = notePending(side, false);
    co_await engine::seconds(pointWait);
    pending.reset();
    if (setIsOver()) co_return;
    engine::SettingsStore& store = runtime().store();
    const char* scoreKey = keysOf(side).score;
    // Two quick taps at 1 both pass the minus rule, which looks before the wait: the count
    // itself never goes below 0.
    std::int64_t before = store.getInt(scoreKey);
    if (before < 1) co_return;
    takeBackHistory(side, before);
    store.setInt(scoreKey, before - 1);
    of(side).scoreText->setText(decimal(store.getInt(scoreKey)));
    serveChangeLess();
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
    std::int64_t n = store.getInt(key::Set);
    std::int64_t k = 1;
    if (n != 1) {
        if (!validSetCount(n)) return nullptr;
        k = store.getInt(key::CurrentSet);
        if (k < 1 || k > n) return nullptr;
    }
    return of(side).history[static_cast<std::size_t>(k - 1)];
}

void gamePlayManager::takeBackHistory(Side side, std::int64_t countBefore) {
    // Only a point taken back at once, while it is still the last of the set, leaves the
    // history; an older one stays, as the rally was played.
    Element* mine = historyLabel(side);
    Element* theirs = historyLabel(other(side));
    if (!mine || !theirs) return;
    const std::string item = " " + decimal(countBefore);
    const std::string otherItem = " -";
    if (!endsWith(mine->text(), item) || !endsWith(theirs->text(), otherItem)) return;
    mine->setText(mine->text().substr(0, mine->text().size() - item.size()));
    theirs->setText(theirs->text().substr(0, theirs->text().size() - otherItem.size()));
}

// ---- Service ----

std::optional<Side> gamePlayManager::server() const {
    bool a = of(Side::One).serveTxt->shown();
    bool b = of(Side::Two).serveTxt->shown();
    if (a == b) return std::nullopt;
    return a ? Side::One : Side::Two;
}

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

void gamePlayManager::swapNames(Side side) {
    engine::SettingsStore& store = runtime().store();
    const std::string first = store.getString(keysOf(side).name);
    const std::string second = store.getString(keysOf(side).partner);
    for (Element* label : {of(side).nameLeft, of(side).nameRight}) {
        if (label->text() == second)
            label->setText(first);
        else if (label->text() == first)
            label->setText(second);
    }
}

void gamePlayManager::serveChangeAdd() {
    if (differenceOfTwo_) {
        showServiceOfTheScore();
        return;
    }
    engine::SettingsStore& store = runtime().store();
    store.setInt(key::serveDo, saturatingAdd(store.getInt(key::serveDo), 1));
    if (store.getInt(key::serveDo) != 2) return;
    store.setInt(key::serveDo, 0);
    // The side that has served its two points hands over and its players change places.
    if (auto s = server()) {
        handServiceTo(other(*s));
        swapNames(*s);
    }
}

void gamePlayManager::serveChangeLess() {
    if (differenceOfTwo_) {
        showServiceOfTheScore();
        return;
    }
    engine::SettingsStore& store = runtime().store();
    std::int64_t serveDo = store.getInt(key::serveDo);
    if (serveDo == 1) {
        store.setInt(key::serveDo, 0);
    } else if (serveDo == 0) {
        // The point taken back had handed the service over: the side that served before it
        // gets it back, and its players return to their places.
        if (auto s = server()) {
            handServiceTo(other(*s));
            swapNames(other(*s));
        }
        store.setInt(key::serveDo, 1);
    } else if (serveDo == 2) {
        if (auto s = server()) handServiceTo(other(*s));
        store.setInt(key::serveDo, 1);
    }
}

// The service of the score, as if the set had been played to it from 0 : 0. Stepping point
// by point applies the same rule one point at a time, so before the deuce stage the two
// agree; in the stage a take-back can reach 10 : 10 and below, where stepping would not.
void gamePlayManager::showServiceOfTheScore() {
    engine::SettingsStore& store = runtime().store();
    std::int64_t a = store.getInt(key::TeamAScore);
    std::int64_t b = store.getInt(key::TeamBScore);
    // A score no set reaches leaves the service as it is.
    if (a < 0 || b < 0 || a > maxPoints || b > maxPoints) return;
    ServiceAfter service = serviceAfter(a + b);
    store.setInt(key::serveDo, service.serveDo);
    if (!setStart_.server) return;
    const Side first = *setStart_.server;
    handServiceTo(odd(service.handOvers) ? other(first) : first);
    // Each change of service moves the players of the side that has just served: the first
    // server's side at the first, third, ... change, the other side at the second, fourth, ...
    placePlayers(first, odd(service.handOvers / 2 + service.handOvers % 2));
    placePlayers(other(first), odd(service.handOvers / 2));
}

void gamePlayManager::changeReceivingOrder(Side side) {
    swapNames(side);
    auto& [left, right] = setStart_.places[index(side)];
    std::swap(left, right);
    if (receivingOrderChanged_ == side)
        receivingOrderChanged_.reset();
    else
        receivingOrderChanged_ = side;
}

void gamePlayManager::placePlayers(Side side, bool changed) {
    const auto& [left, right] = setStart_.places[index(side)];
    of(side).nameLeft->setText(left);
    of(side).nameRight->setText(right);
    if (changed) swapNames(side);
}

// ---- Set and match decision ----

void gamePlayManager::pointCheck(Side side) {
    engine::SettingsStore& store = runtime().store();
    if (store.getInt(key::noOfPoints) != 11) return;
    std::int64_t mine = store.getInt(keysOf(side).score);
    std::int64_t theirs = store.getInt(keysOf(other(side)).score);
    if (mine == 11 && theirs <= 9) {
        setResult(side, SetEnd::Regular);
        // Take-backs in the deuce stage can bring the count here: the set ends once, and the
        // deuce decision must not end it again in the next frame.
        differenceOfTwo_ = false;
    } else if (mine == 11 && theirs == 10) {
        differenceOfTwo_ = true;
    }
}

void gamePlayManager::deuceDecision() {
    engine::SettingsStore& store = runtime().store();
    std::int64_t a = store.getInt(key::TeamAScore);
    std::int64_t b = store.getInt(key::TeamBScore);
    if (leadOfTwo(a, b)) {
        setResult(a > b ? Side::One : Side::Two, SetEnd::Regular);
        differenceOfTwo_ = false;
    } else if (a == 21 || b == 21) {
        setResult(a == 21 ? Side::One : Side::Two, SetEnd::Cap);
        differenceOfTwo_ = false;
    }
}

bool gamePlayManager::setIsOver() const {
    if (setDecided_) return true;
    if (!differenceOfTwo_) return false;
    // A deuce set whose counts already end it is decided in the next per-frame pass; a
    // point step of the same frame must not run past that.
    engine::SettingsStore& store = runtime().store();
    std::int64_t a = store.getInt(key::TeamAScore);
    std::int64_t b = store.getInt(key::TeamBScore);
    return leadOfTwo(a, b) || a == 21 || b == 21;
}

void gamePlayManager::setResult(Side winner, SetEnd end) {
    setResultSteps();
    engine::SettingsStore& store = runtime().store();
    std::int64_t n = store.getInt(key::Set);
    // The sets won before this one: the set itself is counted 0.3 s later.
    bool winsMatch = n == 1 || store.getInt(keysOf(winner).own) == saturatingAdd(n, -1) / 2;
    const char* text = end == SetEnd::Regular
                           ? (winsMatch ? " has own the match." : " has own the set.")
                           : (winsMatch ? " team has own the match." : " team has own the set.");
    resultMessage_->setText(store.getString(keysOf(winner).name) + text);
    if (winsMatch) own_ = true;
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
    co_await engine::seconds(pointWait);
    engine::SettingsStore& store = runtime().store();
    std::int64_t setCount = store.getInt(key::Set);
    if (!validSetCount(setCount)) co_return;
    const int n = static_cast<int>(setCount);
    const std::int64_t current = n == 1 ? 1 : store.getInt(key::CurrentSet);
    const std::int64_t a = store.getInt(key::TeamAScore);
    const std::int64_t b = store.getInt(key::TeamBScore);

    if (current >= 1 && current <= n) {
        const int k = static_cast<int>(current);
        const std::string scoreKey = record::setScoreKey(n, k);
        Element* label = scoreLabel(cellOf(n, k));
        label->setText(decimal(a) + " : " + decimal(b));
        store.setString(scoreKey, label->text());
        store.setString(record::hourKey(n, k), hrLabel_->text());
        store.setString(record::minKey(n, k), minLabel_->text());
        store.setString(record::secKey(n, k), secLabel_->text());
        scoreShare_[k - 1]->setText(store.getString(scoreKey));
        TimeDisplaySet_[k - 1]->setText(duration(store.getString(record::hourKey(n, k)),
                                                 store.getString(record::minKey(n, k)),
                                                 store.getString(record::secKey(n, k))));
    }
    if (n != 1) description_->setText(app::setsDescription(n, store.getInt(key::noOfPoints)));

    const char* winnerKey = a > b ? key::ownTeamA : key::ownTeamB;
    store.setInt(winnerKey, saturatingAdd(store.getInt(winnerKey), 1));
    for (Side side : bothSides) of(side).setOwn->setText(decimal(store.getInt(keysOf(side).own)));
}

// ---- Next set and end of match ----

void gamePlayManager::resultOKBtn() { buttons_.pressOnce(waiting_.resultOK, waitForresultOKBtnClick()); }

engine::Step gamePlayManager::waitForresultOKBtnClick() {
    auto held = waiting_.resultOK.hold();
    co_await engine::seconds(pointWait);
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

    std::int64_t toss = store.getInt(key::toss);
    const char* sentence = app::tossSentence(store.getInt(key::choiceSelected));
    if ((toss == 1 || toss == 2) && sentence)
        tossOwnBy_->setText(store.getString(toss == 1 ? key::Team1Name : key::Team2Name) + sentence);
}

void gamePlayManager::nextSet() {
    engine::SettingsStore& store = runtime().store();
    for (int k = 1; k <= 7; ++k)
        for (Side side : bothSides)
            store.setString(record::historyKey(k, side), of(side).history[k - 1]->text());
    store.setInt(key::TeamAScore, 0);
    store.setInt(key::TeamBScore, 0);
    // Every move, the one to a seventh set included, starts the service afresh with the
    // other side serving first.
    store.setInt(key::CurrentSet, saturatingAdd(store.getInt(key::CurrentSet), 1));
    store.setInt(key::serveDo, 0);
    store.setInt(key::changingSet, 1);
    runtime().requestSceneLoad("GamePlay");
}

// ---- Time-outs ----

void gamePlayManager::timeOut1team1() { buttons_.press(waitFotimeOut1team1Click()); }
void gamePlayManager::timeOut1team2() { buttons_.press(waitFotimeOut1team2Click()); }

engine::Step gamePlayManager::waitFotimeOut1team1Click() { return waitForTimeOut(Side::One); }
engine::Step gamePlayManager::waitFotimeOut1team2Click() { return waitForTimeOut(Side::Two); }

engine::Step gamePlayManager::waitForTimeOut(Side side) {
    co_await engine::seconds(pointWait);
    (side == Side::One ? team1_ : team2_) = true;
    timeOutTimeUs_ = timeOutUs;
    TimeOut_ = true;
    runtime().store().setInt(keysOf(side).timeOut, 1);
    timeOutCommonfalse();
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
void gamePlayManager::TossOkClick() { buttons_.pressOnce(waiting_.tossOk, waitForTossOkClick()); }

engine::Step gamePlayManager::waitForTeam1TossClick() { return waitForToss(Side::One); }
engine::Step gamePlayManager::waitForTeam2TossClick() { return waitForToss(Side::Two); }

engine::Step gamePlayManager::waitForToss(Side side) {
    co_await engine::seconds(pointWait);
    of(Side::One).tossImage->setMarkDrawn(side == Side::One);
    of(Side::Two).tossImage->setMarkDrawn(side == Side::Two);
    runtime().store().setInt(key::toss, side == Side::One ? 1 : 2);
}

engine::Step gamePlayManager::waitForTossOkClick() {
    auto held = waiting_.tossOk.hold();
    co_await engine::seconds(pointWait);
    tossScreen_->hide();
}

// ---- Leaving the match, sharing, adverts ----

// The advert step starts between the click and the button's own step.
void gamePlayManager::mainMenuBtn() {
    buttons_.pressOnce(waiting_.mainMenu, waitforShow(), waitFormainMenuBtnClick());
}

void gamePlayManager::confirmationNoBtn() { buttons_.press(waitForconfirmationNoBtnClick()); }
void gamePlayManager::confirmationYesBtn() {
    buttons_.pressOnce(waiting_.confirmationYes, waitForconfirmationYesBtnClick());
}
void gamePlayManager::shareBtn() { buttons_.pressOnce(waiting_.share, waitForShareBtnClick()); }

engine::Step gamePlayManager::waitFormainMenuBtnClick() {
    auto held = waiting_.mainMenu.hold();
    co_await engine::seconds(pointWait);
    // A second press while the confirmation is already up must not forget that the clock ran.
    if (!confirmationScreen_->shown()) clockRanBeforeConfirmation_ = !timeBool_;
    timeBool_ = true;
    confirmationScreen_->show();
}

engine::Step gamePlayManager::waitForconfirmationNoBtnClick() {
    co_await engine::seconds(confirmationWait);
    // The clock of a decided set stays where the decision stopped it.
    if (clockRanBeforeConfirmation_ && !setDecided_) timeBool_ = false;
    confirmationScreen_->hide();
}

engine::Step gamePlayManager::waitForconfirmationYesBtnClick() {
    auto held = waiting_.confirmationYes.hold();
    co_await engine::seconds(confirmationWait);
    record::reset(runtime().store());
    runtime().requestSceneLoad("MainMenu");
}

engine::Step gamePlayManager::waitForShareBtnClick() {
    auto held = waiting_.share.hold();
    co_await engine::seconds(pointWait);
    // All three in one step: the frame the share captures already lacks both buttons.
    shareDetails_->show();
    mainMenuBtnOnFinal_->hide();
    shareBtnOnFinal_->hide();
}

engine::Step gamePlayManager::waitforShow() {
    co_await engine::seconds(advertWait);
    if (inter_) inter_->ShowInterstitial();
}

// ---- Snapshot and resume ----

app::BoardState gamePlayManager::boardState() const {
    app::BoardState b;
    b.server = server();
    for (Side side : bothSides) {
        const SideElements& s = of(side);
        const std::size_t i = index(side);
        b.places[i] = {s.nameLeft->text(), s.nameRight->text()};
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
    b.deuce = differenceOfTwo_;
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
    b.receivingOrderChanged = receivingOrderChanged_;
    return b;
}

void gamePlayManager::resumeBoard(const app::BoardState& b) {
    engine::SettingsStore& store = runtime().store();
    if (b.server) handServiceTo(*b.server);
    for (Side side : bothSides) {
        SideElements& s = of(side);
        const std::size_t i = index(side);
        s.scoreText->setText(decimal(store.getInt(keysOf(side).score)));
        s.nameLeft->setText(b.places[i][0]);
        s.nameRight->setText(b.places[i][1]);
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
    differenceOfTwo_ = b.deuce;
    setDecided_ = b.setDecided;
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
    tossScreen_->setShown(b.tossShown);
    tossOkBtn_->setShown(b.tossOkShown);
    // The places shown are the snapshot's already; the set's starting places, from which the
    // deuce stage counts, take the changed order of receiving too.
    if (b.receivingOrderChanged) {
        auto& [left, right] = setStart_.places[index(*b.receivingOrderChanged)];
        std::swap(left, right);
        receivingOrderChanged_ = b.receivingOrderChanged;
    }
    if (pointListener_) pointListener_->boardResumed();
}
