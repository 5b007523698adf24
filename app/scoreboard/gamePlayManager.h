#pragma once

// The scoreboard of the scene "GamePlay". One controller per load of the scene: the scene is
// loaded afresh for every set, so everything that must outlive a set is in the match record,
// and the restore (onEnable) rebuilds the whole board from it.
//
// The rules of the set in play are app/rules' Set: the board keeps one, adds and takes back
// its points, and shows what it says (the score, who serves, where the doubles players stand,
// when the set is over and how); it keeps no rule of its own and reads nothing back from its
// screen. What the board adds to the rules is its timing: a set won 11 against 9 or fewer is
// decided in the point's own step, every other end (from 10 : 10 on, or after a take-back)
// in the next per-frame pass.
//
// Beside the minus buttons, which never reopen a decided set, the result panel has a
// deliberate UNDO for a mis-tapped set or match point: it takes the deciding point back and
// puts the board as it stood before it (the score, the service, the history, the clock, the
// set's record and the sets won), drops the advert the panel asked for, and the set goes on.
// Once OK has moved the match on, the finished sets stay finished.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ButtonSteps.h"
#include "app/MatchRecord.h"
#include "app/MatchSnapshot.h"
#include "app/rules/PointOrder.h"
#include "engine/Component.h"

class InterstitialAdScene;

class gamePlayManager final : public engine::Component {
public:
    using Side = app::record::Side;

    // Hears each point step that has changed the set, after the board shows it: a point added
    // to a side or taken back from it.
    class PointListener {
    public:
        virtual void pointAdded(Side side) = 0;
        virtual void pointTakenBack(Side side) = 0;
        // The board was put back as a resumed match left it.
        virtual void boardResumed() {}

    protected:
        ~PointListener() = default;
    };
    // A point step that a tap has started and that has not run yet.
    struct PendingPoint {
        Side side;
        bool added;  // false: a take-back
    };

    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    // The restore: runs each time the scene opens.
    void onEnable() override;
    // The per-frame pass: toss OK check, time-out countdown, set clock, minus rule, deuce decision.
    void update(double elapsedSeconds) override;

    // The four point buttons.
    void addTeam1();
    void addTeam2();
    void lessTeam1();
    void lessTeam2();
    // The service after a point has been added / taken back.
    void serveChangeAdd();
    void serveChangeLess();

    // Records the decided set 0.3 s later: score, clock, and the set for its winner.
    void downScoreDisplay();
    // The result panel's OK: the next set, or the final result screen once the match is decided.
    void resultOKBtn();
    // The result panel's UNDO: the set reopens at the score before its deciding point. It and
    // OK take turns: while the step of one waits, neither starts another.
    void resultUndoBtn();

    // The expedite system: the board's question as the set's time runs out (was the ball in
    // play?), its start at both sides' request once confirmed, and the receiving side's good
    // returns counted by the umpire, the 13th of which scores for it.
    void expediteBallInPlay();
    void expediteBallNotInPlay();
    void expediteRequest();
    void expediteConfirmYes();
    void expediteConfirmNo();
    void expediteReturn();
    const app::ExpediteState& expedite() const { return expedite_; }
    // Cards, per side (per pair in doubles): the umpire's panel gives the side's next one once
    // confirmed, its penalty points go to the other side at once (a point that ends the set
    // ends it, and what is left is given as the next set begins), and a side referred to the
    // referee may be awarded the match against it, which ends the match.
    void cardTeam1();
    void cardTeam2();
    void cardConfirmYes();
    void cardConfirmNo();
    void awardTeam1();
    void awardTeam2();
    void refereeClose();
    const app::CardsState& cards() const { return cards_; }

    // The breaks: a 2-minute practice countdown the umpire may start before the match's first
    // point (which ends it), and a 1-minute interval countdown on the result panel of a set
    // that does not end the match; neither holds anything up. A towel mark shows at the
    // moments the players may towel.
    void practiceStart();
    void practiceEnd();
    std::int64_t breakLeftUs() const { return breakLeftUs_; }

    // A new set: what the set before left beside the record. The expedite system runs from the
    // set's first point, and penalty points left to give are given.
    void continueMatch(const app::SetToSet& before);
    app::SetToSet toNextSet() const { return {expedite_.since, cards_}; }

    void timeOut1team1();
    void timeOut1team2();
    // The time-out banner's END: the time-out ends now, as at the end of its count.
    void timeOutEnd();
    // Locks the six buttons for a time-out; ends a time-out and unlocks them.
    void timeOutCommonfalse();
    void timeOutCommontrue();

    // Writes the side names into the toss pop-up.
    void rotationDetailsdata();
    void Team1TossClick();
    void Team2TossClick();
    void TossOkClick();

    // Leaving the match through the exit confirmation, and sharing the final result.
    void mainMenuBtn();
    void confirmationNoBtn();
    void confirmationYesBtn();
    void shareBtn();

    // The board beyond the match record, for a snapshot; and the same put back over a board
    // that has just been restored from the snapshot's record, to resume the match as it stood.
    app::BoardState boardState() const;
    void resumeBoard(const app::BoardState& board);
    // What changes whenever the match record or what boardState() holds changes, the clock
    // and the countdown aside (which move every frame): a reader that keeps the match need
    // take a snapshot only when this differs from what it last saw. It may change with
    // nothing a snapshot holds (a button drawn pressed).
    struct Revision {
        std::uint64_t record = 0;    // the settings store's revision
        std::uint64_t set = 0;       // the rules' set in play
        std::uint64_t elements = 0;  // the changes of every element boardState() reads
        unsigned flags = 0;          // the flags boardState() holds in memory
        bool operator==(const Revision&) const = default;
    };
    Revision revision() const;

    // The set in play, as the rules see it.
    const app::rules::Set& setInPlay() const { return setInPlay_; }
    // State in memory, for whoever inspects the board.
    bool differenceOfTwo() const { return setInPlay_.deuce(); }
    // The set in play has been decided and waits for OK or UNDO.
    bool setDecided() const { return setDecided_; }
    bool own() const { return own_; }
    bool timeBool() const { return timeBool_; }
    bool TimeOut() const { return TimeOut_; }
    bool team1() const { return team1_; }
    bool team2() const { return team2_; }
    // The set clock and the time left of a running time-out, in whole microseconds, so that
    // an hour of frames adds up exactly at any frame rate.
    std::int64_t timeUs() const { return timeUs_; }
    // Whether a running time-out's countdown shows: from the first frame of the time-out on.
    bool timeOutCounting() const;
    std::int64_t timeOutTimeUs() const { return timeOutTimeUs_; }

    // Hooks for the components that work beside the board (keys, reminders).
    void setPointListener(PointListener* listener) { pointListener_ = listener; }
    PointListener* pointListener() const { return pointListener_; }
    // The point steps waiting, in the order of their taps.
    std::vector<PendingPoint> pendingPoints() const;
    // Doubles: the player on the right of the side, who serves or receives.
    std::string rightPlayer(Side side) const;
    // The point history label of a side for the set in play; null when no history is written.
    engine::Element* historyLabel(Side side) const;

private:
    // The elements that exist once per side, side 1 at index 0.
    struct SideElements {
        engine::Element* name = nullptr;            // team1Name
        engine::Element* scoreText = nullptr;       // team1ScoreText
        engine::Element* add = nullptr;             // team1Add
        engine::Element* minus = nullptr;           // team1Minus
        engine::Element* setOwn = nullptr;          // setOwnTeam1
        engine::Element* tOut = nullptr;            // tOut1Team1
        engine::Element* timeOutTxt = nullptr;      // timeOutTeam1Txt
        engine::Element* serveTxt = nullptr;        // serveTxtA
        engine::Element* leftArrow = nullptr;       // teamALeftArrow
        engine::Element* rightArrow = nullptr;      // teamARightArrow
        engine::Element* nameLeft = nullptr;        // team1nameLeft
        engine::Element* nameRight = nullptr;       // team1nameRight
        engine::Element* NA = nullptr;              // NA1
        engine::Element* tossTeam = nullptr;        // tossTeam1
        engine::Element* tossImage = nullptr;       // toss1Image
        std::array<engine::Element*, 7> history{};  // finalSet1AScore ... finalSet7AScore
    };

    engine::Step waitForaddTeam1Click();
    engine::Step waitForaddTeam2Click();
    engine::Step waitForlessTeam1Click();
    engine::Step waitForlessTeam2Click();
    engine::Step waitForAdd(Side side);
    // A point won by the side, as its add button's step scores it.
    void addPoint(Side side);
    engine::Step waitForLess(Side side);
    engine::Step waitFordownScoreDisplayClick();
    engine::Step waitForresultOKBtnClick();
    engine::Step waitForresultUndoBtnClick();
    engine::Step waitForCardClick(Side side);
    engine::Step waitForCardConfirmYesClick();
    engine::Step waitForCardConfirmNoClick();
    engine::Step waitForAwardClick(Side side);
    engine::Step waitForRefereeCloseClick();
    // The side's next card, given now, and its penalty points; the match awarded to the side.
    void giveCard(Side side);
    void awardMatch(Side side);
    void showCards();
    engine::Step waitForPracticeStartClick();
    engine::Step waitForPracticeEndClick();
    void breakFrame(std::int64_t elapsedUs);
    void showBreaks();
    engine::Step waitForExpediteStart(app::rules::BallInPlay ball);
    engine::Step waitForExpediteRequestClick();
    engine::Step waitForExpediteConfirmNoClick();
    engine::Step waitForExpediteReturnClick();
    // The system comes into the set in play now, and the board shows it.
    void startExpedite(app::rules::BallInPlay ball);
    // The expedite system's elements as its state says; the returns go back to 0 after a point.
    void showExpedite();
    void newRally();
    // The play clock runs while the set clock does and no time-out or question holds play up;
    // as the set's time runs out the board asks whether the ball was in play.
    void expediteFrame(std::int64_t elapsedUs);
    engine::Step waitFotimeOut1team1Click();
    engine::Step waitFotimeOut1team2Click();
    engine::Step waitForTimeOut(Side side);
    engine::Step waitForTimeOutEndClick();
    // The end of a running time-out: its sound, the buttons unlocked, the countdowns cleared.
    void endTimeOut();
    engine::Step waitforShow();
    engine::Step waitForTeam1TossClick();
    engine::Step waitForTeam2TossClick();
    engine::Step waitForToss(Side side);
    engine::Step waitForTossOkClick();
    engine::Step waitFormainMenuBtnClick();
    engine::Step waitForconfirmationNoBtnClick();
    engine::Step waitForconfirmationYesBtnClick();
    engine::Step waitForShareBtnClick();

    // The restore, step by step.
    void restoreMatchKind();
    std::optional<Side> restoreFirstServer();
    void restoreSetLayout();
    void restoreSetNumber();

    // How the set in play is played, and the set as the record and the history rows hold it.
    app::rules::SetRules setRules(std::optional<Side> firstServer) const;
    app::rules::Set setOfRecord(std::optional<Side> firstServer) const;
    // A script or a damaged store may have changed the record behind the board's back: the
    // set then stands as the record says.
    void followRecord();

    // Service.
    void showFirstServer(Side side);
    void handServiceTo(Side side);
    void showService();
    // A side's two names, left then right, with its players as they stood at the set's start
    // or the other way round.
    std::array<std::string, 2> placesOf(Side side, bool swapped) const;
    void placePlayers(Side side, bool swapped);

    // Set and match decision.
    bool setIsOver() const;
    void decideSet();
    void setResultSteps();
    // The minus buttons: usable while their side has points and no time-out runs.
    void applyMinusRule();

    // The decided set reopened, and its record taken back.
    void reopenSet();
    void unrecordSet();
    // A set's score cell, share row and duration as the record holds them.
    void showSetRecord(int setCount, int set);

    app::rules::Rows historyRows() const;
    void showHistory(const app::rules::Rows& rows);
    std::shared_ptr<const PendingPoint> notePending(Side side, bool added);

    void countDown(std::int64_t elapsedUs);
    void showClock();
    void finalResultScreenTexts();
    void nextSet();
    void showLeaveText();

    static std::size_t index(Side side) { return side == Side::One ? 0 : 1; }
    SideElements& of(Side side) { return sides_[index(side)]; }
    const SideElements& of(Side side) const { return sides_[index(side)]; }
    engine::Element* scoreLabel(int cell) const;

    engine::Element* btnClickSound_ = nullptr;
    engine::Element* timeOutSound_ = nullptr;
    engine::Element* description_ = nullptr;
    engine::Element* finalResultScreen_ = nullptr;
    engine::Element* currentSet_ = nullptr;
    std::array<engine::Element*, 7> scoreDisplay_{};
    engine::Element* resultDisplay_ = nullptr;
    engine::Element* resultMessage_ = nullptr;  // resultDisplay's first child's first child
    engine::Element* shareScreen_ = nullptr;
    engine::Element* hrLabel_ = nullptr;
    engine::Element* minLabel_ = nullptr;
    engine::Element* secLabel_ = nullptr;
    engine::Element* showDateTxt_ = nullptr;
    engine::Element* matchBetween_ = nullptr;
    engine::Element* setAndDate_ = nullptr;
    engine::Element* finalResult_ = nullptr;
    std::array<engine::Element*, 7> scoreShare_{};
    std::array<engine::Element*, 7> set_{};
    std::array<engine::Element*, 7> TimeDisplaySet_{};
    engine::Element* shareDetails_ = nullptr;
    engine::Element* mainMenuBtnOnFinal_ = nullptr;
    engine::Element* shareBtnOnFinal_ = nullptr;
    engine::Element* tossScreen_ = nullptr;
    engine::Element* tossOkBtn_ = nullptr;
    engine::Element* matchSingleOrDouble_ = nullptr;
    engine::Element* tossOwnBy_ = nullptr;
    engine::Element* matchDescription_ = nullptr;
    engine::Element* confirmationScreen_ = nullptr;
    engine::Element* leaveText_ = nullptr;  // confirmationScreen's first child's second child
    InterstitialAdScene* inter_ = nullptr;
    // The expedite system's elements.
    struct {
        engine::Element* ask = nullptr;      // expediteAsk
        engine::Element* confirm = nullptr;  // expediteConfirm
        engine::Element* request = nullptr;  // expediteRequest
        engine::Element* bar = nullptr;      // expediteBar
        engine::Element* count = nullptr;    // expediteReturn
    } expediteElements_;
    // The cards' elements.
    struct {
        std::array<engine::Element*, 2> give{};   // cardTeam1, cardTeam2
        std::array<engine::Element*, 2> award{};  // awardTeam1, awardTeam2
        engine::Element* confirm = nullptr;       // cardConfirm
        engine::Element* confirmText = nullptr;   // cardConfirmText
        engine::Element* referee = nullptr;       // refereePanel
        engine::Element* refereeText = nullptr;   // refereeText
        engine::Element* onFinal = nullptr;       // cardsOnFinal
    } cardElements_;
    // The breaks' elements.
    struct {
        engine::Element* practiceBar = nullptr;  // practiceBar
        engine::Element* practice = nullptr;     // practiceCount
        engine::Element* start = nullptr;        // practiceStart
        engine::Element* interval = nullptr;     // intervalCount
        engine::Element* towel = nullptr;        // towelMark
    } breakElements_;
    bool practice_ = false;
    std::int64_t breakLeftUs_ = 0;
    // The side whose card the confirmation asks about.
    Side cardFor_ = Side::One;
    std::array<SideElements, 2> sides_{};

    app::rules::Set setInPlay_;
    bool own_ = false;
    bool timeBool_ = false;
    bool TimeOut_ = false;
    bool team1_ = false;
    bool team2_ = false;
    std::int64_t timeUs_ = 0;
    std::int64_t timeOutTimeUs_ = 0;
    // The set in play has been decided: a point step still waiting then changes nothing.
    bool setDecided_ = false;
    // The decided set has been recorded and counted for its winner.
    bool setRecorded_ = false;
    // Rises each time UNDO reopens a set: the steps its decision started (the record, the
    // advert) then do nothing.
    std::uint64_t reopenings_ = 0;
    // The result message as it stood before the decision wrote it.
    std::string messageBefore_;
    // Whether the set clock ran when the exit confirmation opened, so that no restarts it only then.
    bool clockRanBeforeConfirmation_ = false;
    // Each side's left and right name as the restore left them, at the set's start: where the
    // rules' places count from.
    std::array<std::array<std::string, 2>, 2> startPlaces_;

    app::ExpediteState expedite_;
    app::CardsState cards_;
    // Rises with every change of the expedite system's state but its play clock, and of the cards.
    std::uint64_t expediteChanges_ = 0;

    PointListener* pointListener_ = nullptr;
    // Each waiting point step holds its entry; an entry whose step has run or gone is expired.
    std::vector<std::weak_ptr<const PendingPoint>> pending_;

    app::ButtonSteps buttons_{*this, btnClickSound_};
    // The buttons that move the match on start no second step while a first one waits; the
    // point buttons count every tap.
    struct {
        // The board's page changes, one at a time: the result's OK, the menu (on the board and
        // on the final result screen), the final result's share and the toss pop-up's OK.
        app::StepLatch page;
        // The exit confirmation's yes and no.
        app::StepLatch confirmation;
        // Either side's time-out.
        app::StepLatch timeOut;
        // The expedite system's question and confirmation: one answer each time.
        app::StepLatch expedite;
        // A card's confirmation and the referee's award.
        app::StepLatch card;
    } waiting_;
};
