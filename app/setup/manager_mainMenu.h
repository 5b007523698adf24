#pragma once

// The controller of the setup scene "MainMenu": leads the user through its pages (the
// first players' names, singles or doubles and the number of sets, the partners' names
// and the positions of a doubles match, the toss and the two choices that follow it) and
// writes the description of the match into the match record page by page. The OK of the
// last page loads "GamePlay". The back key steps back a page at a time and asks before
// quitting on the first page; a notice covers the pages while there is no network.
//
// Every button handler plays the click sound and starts its own delayed step, which does
// the work half a second later. The buttons that change the page start no step while one
// that changes it waits (pageChange); every other button does its work at every press.

#include <optional>
#include <string>

#include "app/ButtonSteps.h"
#include "engine/Component.h"

class InterstitialAdScene;

class manager_mainMenu final : public engine::Component {
public:
    void bind(engine::Binder& b) override;
    void handlers(engine::HandlerTable& t) override;
    void onEnable() override;
    void update(double elapsedSeconds) override;

    // The name inputs' edit handlers: upper case, and the input's empty flag.
    void WhitePlayer();
    void BlackPlayer();
    void WhitePlayer2();
    void BlackPlayer2();

    // The quit confirmation and the no-network notice.
    void confirmationYesClick();
    void confirmationNoClick();
    void InternetOkClick();

    // nameScreen, matchScreen and doublePlayerNameScreen.
    void OnReadyClick();
    void singleMatchClick();
    void doubleMatchClick();
    void OneSet();
    void ThreeSet();
    void FiveSet();
    void SixSet();
    void MatchOkClick();
    void DoubleOkClick();

    // firstTeamPosition and secondTeamPosition.
    void team1PositionLeftClick();
    void team1PositionRightClick();
    void team1PositionOkClick();
    void team2PositionLeftClick();
    void team2PositionRightClick();
    void team2PositionOkClick();

    // tossScreen, choice1Screen and choice2Screen.
    void Team1TossClick();
    void Team2TossClick();
    void TossOkClick();
    void choice1ServeClick();
    void choice1ReceiverClick();
    void choice1CourtClick();
    void choice1OkClick();
    void choice2ServeClick();
    void choice2ReceiverClick();
    void choice2CourtClick();
    void choice2OkClick();

    // Titles, option lists and side names that the steps fill.
    void team1PositionTEXT();
    void team2PositionTEXT();
    void choice2list();
    void rotationDetailsdata();

    // The controller's own state: the empty flags of the name inputs and the back key's guard.
    bool team1() const { return team1_; }
    bool team2() const { return team2_; }
    bool teamd1() const { return teamd1_; }
    bool teamd2() const { return teamd2_; }
    bool backCheck1() const { return backCheck1_; }
    bool backCheck2() const { return backCheck2_; }

    // The scene's page changes, one at a time: each page's OK (the ready button's too), the
    // quit confirmation's answers, and the buttons of the MATCHES page and of the resume offer,
    // which share it. A page is left once however many taps land on it while a step that
    // changes it waits, and two such buttons tapped together never show two pages at once.
    app::StepLatch& pageChange() { return pageChange_; }

private:
    enum class TossRole { Winner, Loser };

    engine::Step markAndRecord(engine::Element* on, engine::Element* off, const char* key, int value);
    void nameEdited(engine::Element& input, bool& emptyFlag);
    void chooseSets(int count, engine::Element& chosen);
    // The side (1 or 2) that won or lost the toss; none while `toss` holds neither.
    std::optional<int> tossSide(TossRole role) const;
    void writeServeKeys(TossRole server);
    void setChoiceTitle(engine::Element& title, TossRole chooser);
    void backMenu();

    engine::Step waitforShow();
    engine::Step waitforbackCheck();
    engine::Step waitForconfirmationYesClick();
    engine::Step waitForconfirmationNoClick();
    engine::Step waitforInternetOkClick();
    engine::Step waitForReadyClick();
    engine::Step waitForSingleMatchClick();
    engine::Step waitFordoubleMatchClick();
    engine::Step waitForOneSetClick();
    engine::Step waitForThreeSetClick();
    engine::Step waitForFiveSetClick();
    engine::Step waitForSixSetClick();
    engine::Step waitForMatchOkClick();
    engine::Step waitForDoubleOkClick();
    engine::Step waitForteam1PositionLeftClick();
    engine::Step waitForteam1PositionRightClick();
    engine::Step waitForteam1PositionOkClick();
    engine::Step waitForteam2PositionLeftClick();
    engine::Step waitForteam2PositionRightClick();
    engine::Step waitForteam2PositionOkClick();
    engine::Step waitForTeam1TossClick();
    engine::Step waitForTeam2TossClick();
    engine::Step waitForTossOkClick();
    engine::Step waitForchoice1ServeClick();
    engine::Step waitForchoice1ReceiverClick();
    engine::Step waitForchoice1CourtClick();
    engine::Step waitForchoice1OkClick();
    engine::Step waitForchoice2ServeClick();
    engine::Step waitForchoice2ReceiverClick();
    engine::Step waitForchoice2CourtClick();
    engine::Step waitForchoice2OkClick();

    using El = engine::Element*;
    El editText1_ = nullptr, editText2_ = nullptr, editTextd1_ = nullptr, editTextd2_ = nullptr;
    El btnClickSound_ = nullptr;
    bool team1_ = true, team2_ = true, teamd1_ = true, teamd2_ = true;
    El set1_ = nullptr, set3_ = nullptr, set5_ = nullptr, set6_ = nullptr;
    El confirmationScreen_ = nullptr, confirmationText_ = nullptr;
    El choice1Screentitle_ = nullptr, choice2Screentitle_ = nullptr;
    El nameScreen_ = nullptr, choice1Screen_ = nullptr, choice2Screen_ = nullptr, matchScreen_ = nullptr;
    El doublePlayerNameScreen_ = nullptr, tossScreen_ = nullptr;
    El firstTeamPosition_ = nullptr, secondTeamPosition_ = nullptr;
    El team1PositionTxt_ = nullptr, team2PositionTxt_ = nullptr;
    El choice2ServeName_ = nullptr, choice2ServeTick_ = nullptr;
    El choice2ReceiverName_ = nullptr, choice2ReceiverTick_ = nullptr;
    El choice2CourtName_ = nullptr, choice2CourtTick_ = nullptr;
    El tossTeam1_ = nullptr, tossTeam2_ = nullptr;
    El serve1Image_ = nullptr, receive1Image_ = nullptr, court1Image_ = nullptr;
    El serve2Image_ = nullptr, receive2Image_ = nullptr, court2Image_ = nullptr;
    El team1PositionLeft_ = nullptr, team1PositionRight_ = nullptr;
    El team2PositionLeft_ = nullptr, team2PositionRight_ = nullptr;
    El team1PositionOkbtn_ = nullptr, team2PositionOkbtn_ = nullptr;
    El singleImage_ = nullptr, doubleImage_ = nullptr;
    El toss1Image_ = nullptr, toss2Image_ = nullptr;
    El matchOkBtn_ = nullptr, doublePlayerOkBtn_ = nullptr, tossOkBtn_ = nullptr;
    El choice1OkBtn_ = nullptr, choice2OkBtn_ = nullptr;
    El internetMenu_ = nullptr, internetOk_ = nullptr;
    bool backCheck1_ = false, backCheck2_ = true;
    InterstitialAdScene* inter_ = nullptr;

    app::ButtonSteps buttons_{*this, btnClickSound_};
    app::StepLatch pageChange_;
};
