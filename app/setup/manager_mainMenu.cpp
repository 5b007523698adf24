#include "app/setup/manager_mainMenu.h"

#include <initializer_list>

#include "app/MatchRecord.h"
#include "app/TossSideNames.h"
#include "app/ads/InterstitialAdScene.h"
#include "app/setup/NameText.h"
#include "engine/Runtime.h"
#include "engine/Utf8.h"

namespace {

using engine::Element;
using engine::ElementKind;

// Every button's step does its work this long after the press.
constexpr double stepWait = 0.5;
// A name longer than this is left as typed.
constexpr std::size_t nameLimit = 25;

const engine::Color chosenOutline{0, 0, 0, 255};
const engine::Color offeredOutline{255, 255, 255, 255};

// Exactly the pressed option's mark of a group is on.
void markOnly(Element& on, std::initializer_list<Element*> off) {
    on.setMarkDrawn(true);
    for (Element* e : off) e->setMarkDrawn(false);
}

bool anyEnabled(std::initializer_list<const Element*> marks) {
    for (const Element* e : marks)
        if (e->markDrawn()) return true;
    return false;
}

}  // namespace

void manager_mainMenu::bind(engine::Binder& b) {
    b.input("editText1", editText1_);
    b.input("editText2", editText2_);
    b.input("editTextd1", editTextd1_);
    b.input("editTextd2", editTextd2_);
    b.button("set1", set1_);
    b.button("set3", set3_);
    b.button("set5", set5_);
    b.button("set6", set6_);
    b.element("confirmationScreen", confirmationScreen_, ElementKind::Panel);
    b.label("confirmationText", confirmationText_);
    b.label("choice1Screentitle", choice1Screentitle_);
    b.label("choice2Screentitle", choice2Screentitle_);
    b.element("nameScreen", nameScreen_, ElementKind::Panel);
    b.element("choice1Screen", choice1Screen_, ElementKind::Panel);
    b.element("choice2Screen", choice2Screen_, ElementKind::Panel);
    b.element("matchScreen", matchScreen_, ElementKind::Panel);
    b.element("doublePlayerNameScreen", doublePlayerNameScreen_, ElementKind::Panel);
    b.element("tossScreen", tossScreen_, ElementKind::Panel);
    b.element("firstTeamPosition", firstTeamPosition_, ElementKind::Panel);
    b.element("secondTeamPosition", secondTeamPosition_, ElementKind::Panel);
    b.label("team1PositionTxt", team1PositionTxt_);
    b.label("team2PositionTxt", team2PositionTxt_);
    b.element("choice2ServeName", choice2ServeName_);
    b.element("choice2ServeTick", choice2ServeTick_);
    b.element("choice2ReceiverName", choice2ReceiverName_);
    b.element("choice2ReceiverTick", choice2ReceiverTick_);
    b.element("choice2CourtName", choice2CourtName_);
    b.element("choice2CourtTick", choice2CourtTick_);
    b.label("tossTeam1", tossTeam1_);
    b.label("tossTeam2", tossTeam2_);
    b.image("serve1Image", serve1Image_);
    b.image("receive1Image", receive1Image_);
    b.image("court1Image", court1Image_);
    b.image("serve2Image", serve2Image_);
    b.image("receive2Image", receive2Image_);
    b.image("court2Image", court2Image_);
    b.image("team1PositionLeft", team1PositionLeft_);
    b.image("team1PositionRight", team1PositionRight_);
    b.image("team2PositionLeft", team2PositionLeft_);
    b.image("team2PositionRight", team2PositionRight_);
    b.button("team1PositionOkbtn", team1PositionOkbtn_);
    b.button("team2PositionOkbtn", team2PositionOkbtn_);
    b.image("singleImage", singleImage_);
    b.image("doubleImage", doubleImage_);
    b.image("toss1Image", toss1Image_);
    b.image("toss2Image", toss2Image_);
    b.button("matchOkBtn", matchOkBtn_);
    b.button("doublePlayerOkBtn", doublePlayerOkBtn_);
    b.button("tossOkBtn", tossOkBtn_);
    b.button("choice1OkBtn", choice1OkBtn_);
    b.button("choice2OkBtn", choice2OkBtn_);
    b.element("internetMenu", internetMenu_, ElementKind::Panel);
    b.button("internetOk", internetOk_);
    b.audio("btnClickSound", btnClickSound_);
    b.component("inter", inter_, /*optional=*/true);
}

void manager_mainMenu::handlers(engine::HandlerTable& t) {
    t.add("WhitePlayer", [this] { WhitePlayer(); });
    t.add("BlackPlayer", [this] { BlackPlayer(); });
    t.add("WhitePlayer2", [this] { WhitePlayer2(); });
    t.add("BlackPlayer2", [this] { BlackPlayer2(); });
    t.add("confirmationYesClick", [this] { confirmationYesClick(); });
    t.add("confirmationNoClick", [this] { confirmationNoClick(); });
    t.add("InternetOkClick", [this] { InternetOkClick(); });
    t.add("OnReadyClick", [this] { OnReadyClick(); });
    t.add("singleMatchClick", [this] { singleMatchClick(); });
    t.add("doubleMatchClick", [this] { doubleMatchClick(); });
    t.add("OneSet", [this] { OneSet(); });
    t.add("ThreeSet", [this] { ThreeSet(); });
    t.add("FiveSet", [this] { FiveSet(); });
    t.add("SixSet", [this] { SixSet(); });
    t.add("MatchOkClick", [this] { MatchOkClick(); });
    t.add("DoubleOkClick", [this] { DoubleOkClick(); });
    t.add("team1PositionLeftClick", [this] { team1PositionLeftClick(); });
    t.add("team1PositionRightClick", [this] { team1PositionRightClick(); });
    t.add("team1PositionOkClick", [this] { team1PositionOkClick(); });
    t.add("team2PositionLeftClick", [this] { team2PositionLeftClick(); });
    t.add("team2PositionRightClick", [this] { team2PositionRightClick(); });
    t.add("team2PositionOkClick", [this] { team2PositionOkClick(); });
    t.add("Team1TossClick", [this] { Team1TossClick(); });
    t.add("Team2TossClick", [this] { Team2TossClick(); });
    t.add("TossOkClick", [this] { TossOkClick(); });
    t.add("choice1ServeClick", [this] { choice1ServeClick(); });
    t.add("choice1ReceiverClick", [this] { choice1ReceiverClick(); });
    t.add("choice1CourtClick", [this] { choice1CourtClick(); });
    t.add("choice1OkClick", [this] { choice1OkClick(); });
    t.add("choice2ServeClick", [this] { choice2ServeClick(); });
    t.add("choice2ReceiverClick", [this] { choice2ReceiverClick(); });
    t.add("choice2CourtClick", [this] { choice2CourtClick(); });
    t.add("choice2OkClick", [this] { choice2OkClick(); });
}

// Nothing of the match record is read and no page is prepared here: the scene opens as it
// is laid out.
void manager_mainMenu::onEnable() { start(waitforShow()); }

engine::Step manager_mainMenu::waitforShow() {
    co_await engine::seconds(5.0);
    if (inter_) inter_->ShowInterstitial();
}

void manager_mainMenu::update(double /*elapsedSeconds*/) {
    if (!runtime().platform().device.networkReachable()) internetMenu_->show();

    // Whether the key is down, not whether it went down: a key held down steps back once
    // per guard period.
    if (runtime().backKeyDown() && backCheck2_) {
        backCheck1_ = true;
        backCheck2_ = false;
        backMenu();
    }

    // The OK buttons only ever appear: once shown, each stays for the life of the scene.
    if (anyEnabled({singleImage_, doubleImage_})) matchOkBtn_->show();
    if (anyEnabled({toss1Image_, toss2Image_})) tossOkBtn_->show();
    if (anyEnabled({serve1Image_, receive1Image_, court1Image_})) choice1OkBtn_->show();
    if (anyEnabled({serve2Image_, receive2Image_, court2Image_})) choice2OkBtn_->show();
    if (anyEnabled({team1PositionLeft_, team1PositionRight_})) team1PositionOkbtn_->show();
    if (anyEnabled({team2PositionLeft_, team2PositionRight_})) team2PositionOkbtn_->show();
    if (!teamd1_ && !teamd2_) doublePlayerOkBtn_->show();
}

void manager_mainMenu::backMenu() {
    if (!backCheck1_) return;
    // The first shown page in this order decides; the confirmation stays over nameScreen.
    auto back = [](Element& from, Element& to) {
        to.show();
        from.hide();
    };
    if (nameScreen_->shown()) {
        confirmationScreen_->show();
    } else if (matchScreen_->shown()) {
        back(*matchScreen_, *nameScreen_);
    } else if (tossScreen_->shown()) {
        bool doubles = runtime().store().getInt(app::record::key::match) == 2;
        back(*tossScreen_, doubles ? *secondTeamPosition_ : *matchScreen_);
    } else if (choice1Screen_->shown()) {
        back(*choice1Screen_, *tossScreen_);
    } else if (choice2Screen_->shown()) {
        back(*choice2Screen_, *choice1Screen_);
    } else if (doublePlayerNameScreen_->shown()) {
        back(*doublePlayerNameScreen_, *matchScreen_);
    } else if (firstTeamPosition_->shown()) {
        back(*firstTeamPosition_, *doublePlayerNameScreen_);
    } else if (secondTeamPosition_->shown()) {
        back(*secondTeamPosition_, *firstTeamPosition_);
    }
    start(waitforbackCheck());
}

engine::Step manager_mainMenu::waitforbackCheck() {
    co_await engine::seconds(1.0);
    backCheck1_ = false;
    backCheck2_ = true;
}

// A choice between two options: after the wait, the pressed option's mark alone is on and
// the key records the choice.
engine::Step manager_mainMenu::markAndRecord(Element* on, Element* off, const char* key, int value) {
    co_await engine::seconds(stepWait);
    markOnly(*on, {off});
    runtime().store().setInt(key, value);
}

// ---- The quit confirmation and the no-network notice ----

// Yes and no are one choice, as the pages' buttons are.
void manager_mainMenu::confirmationYesClick() {
    buttons_.pressOnce(pageChange_, waitForconfirmationYesClick());
}
void manager_mainMenu::confirmationNoClick() {
    buttons_.pressOnce(pageChange_, waitForconfirmationNoClick());
}

void manager_mainMenu::InternetOkClick() {
    buttons_.click();
    internetOk_->setScale({0.8f, 0.8f, 0.8f});
    start(waitforInternetOkClick());
}

engine::Step manager_mainMenu::waitForconfirmationYesClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    runtime().platform().device.quit();
}

// The scene is rebuilt from its file: pages, inputs, marks and flags start afresh, and
// the match record keeps what was written.
engine::Step manager_mainMenu::waitForconfirmationNoClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    runtime().requestSceneLoad("MainMenu");
}

engine::Step manager_mainMenu::waitforInternetOkClick() {
    co_await engine::seconds(0.3);
    internetOk_->setScale({1.0f, 1.0f, 1.0f});
    co_await engine::seconds(0.2);
    internetMenu_->hide();
}

// ---- Names ----

void manager_mainMenu::nameEdited(Element& input, bool& emptyFlag) {
    if (engine::utf8::characterCount(input.text()) > nameLimit) return;
    input.setText(app::setup::upperCase(input.text()));
    emptyFlag = input.text().empty();
}

void manager_mainMenu::WhitePlayer() { nameEdited(*editText1_, team1_); }
void manager_mainMenu::BlackPlayer() { nameEdited(*editText2_, team2_); }
void manager_mainMenu::WhitePlayer2() { nameEdited(*editTextd1_, teamd1_); }
void manager_mainMenu::BlackPlayer2() { nameEdited(*editTextd2_, teamd2_); }

void manager_mainMenu::OnReadyClick() { buttons_.pressOnce(pageChange_, waitForReadyClick()); }

engine::Step manager_mainMenu::waitForReadyClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    auto& store = runtime().store();
    store.setString(app::record::key::Team1Name, team1_ ? std::string("PLAYER 1") : editText1_->text());
    store.setString(app::record::key::Team2Name, team2_ ? std::string("PLAYER 2") : editText2_->text());
    matchScreen_->show();
    nameScreen_->hide();
}

void manager_mainMenu::DoubleOkClick() { buttons_.pressOnce(pageChange_, waitForDoubleOkClick()); }

// A partner left empty has no default: its key keeps whatever it holds.
engine::Step manager_mainMenu::waitForDoubleOkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    auto& store = runtime().store();
    if (!teamd1_) store.setString(app::record::key::Teamd1Name, editTextd1_->text());
    if (!teamd2_) store.setString(app::record::key::Teamd2Name, editTextd2_->text());
    doublePlayerNameScreen_->hide();
    firstTeamPosition_->show();
    team1PositionTEXT();
    rotationDetailsdata();
}

// ---- Match type and set count ----

void manager_mainMenu::singleMatchClick() { buttons_.press(waitForSingleMatchClick()); }
void manager_mainMenu::doubleMatchClick() { buttons_.press(waitFordoubleMatchClick()); }

engine::Step manager_mainMenu::waitForSingleMatchClick() {
    co_await engine::seconds(stepWait);
    markOnly(*singleImage_, {doubleImage_});
    runtime().store().setInt(app::record::key::match, 1);
}

engine::Step manager_mainMenu::waitFordoubleMatchClick() {
    co_await engine::seconds(stepWait);
    markOnly(*doubleImage_, {singleImage_});
    runtime().store().setInt(app::record::key::match, 2);
}

void manager_mainMenu::OneSet() { buttons_.press(waitForOneSetClick()); }
void manager_mainMenu::ThreeSet() { buttons_.press(waitForThreeSetClick()); }
void manager_mainMenu::FiveSet() { buttons_.press(waitForFiveSetClick()); }
void manager_mainMenu::SixSet() { buttons_.press(waitForSixSetClick()); }

// The chosen count's button cannot be pressed again and shows a black outline; the
// others are offered with a white one.
void manager_mainMenu::chooseSets(int count, Element& chosen) {
    runtime().store().setInt(app::record::key::Set, count);
    for (Element* b : {set1_, set3_, set5_, set6_}) {
        bool isChosen = b == &chosen;
        b->setInteractable(!isChosen);
        b->setOutline(isChosen ? chosenOutline : offeredOutline);
    }
}

engine::Step manager_mainMenu::waitForOneSetClick() {
    co_await engine::seconds(stepWait);
    chooseSets(1, *set1_);
}

engine::Step manager_mainMenu::waitForThreeSetClick() {
    co_await engine::seconds(stepWait);
    chooseSets(3, *set3_);
}

engine::Step manager_mainMenu::waitForFiveSetClick() {
    co_await engine::seconds(stepWait);
    chooseSets(5, *set5_);
}

// The fourth button is named after six but plays the match over seven sets.
engine::Step manager_mainMenu::waitForSixSetClick() {
    co_await engine::seconds(stepWait);
    chooseSets(7, *set6_);
}

void manager_mainMenu::MatchOkClick() { buttons_.pressOnce(pageChange_, waitForMatchOkClick()); }

engine::Step manager_mainMenu::waitForMatchOkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    switch (runtime().store().getInt(app::record::key::match)) {
        case 1:
            matchScreen_->hide();
            tossScreen_->show();
            rotationDetailsdata();
            break;
        case 2:
            matchScreen_->hide();
            doublePlayerNameScreen_->show();
            break;
        default: break;
    }
}

void manager_mainMenu::rotationDetailsdata() {
    app::showTossSideNames(runtime().store(), *tossTeam1_, *tossTeam2_);
}

// ---- Doubles positions ----

void manager_mainMenu::team1PositionTEXT() {
    team1PositionTxt_->setText("POSITION OF " + runtime().store().getString(app::record::key::Team1Name) +
                               " Player.");
}

void manager_mainMenu::team2PositionTEXT() {
    team2PositionTxt_->setText("POSITION OF " + runtime().store().getString(app::record::key::Team2Name) +
                               " Player.");
}

void manager_mainMenu::team1PositionLeftClick() { buttons_.press(waitForteam1PositionLeftClick()); }
void manager_mainMenu::team1PositionRightClick() { buttons_.press(waitForteam1PositionRightClick()); }
void manager_mainMenu::team1PositionOkClick() {
    buttons_.pressOnce(pageChange_, waitForteam1PositionOkClick());
}
void manager_mainMenu::team2PositionLeftClick() { buttons_.press(waitForteam2PositionLeftClick()); }
void manager_mainMenu::team2PositionRightClick() { buttons_.press(waitForteam2PositionRightClick()); }
void manager_mainMenu::team2PositionOkClick() {
    buttons_.pressOnce(pageChange_, waitForteam2PositionOkClick());
}

engine::Step manager_mainMenu::waitForteam1PositionLeftClick() {
    return markAndRecord(team1PositionLeft_, team1PositionRight_, app::record::key::positionTeam1, 1);
}

engine::Step manager_mainMenu::waitForteam1PositionRightClick() {
    return markAndRecord(team1PositionRight_, team1PositionLeft_, app::record::key::positionTeam1, 2);
}

engine::Step manager_mainMenu::waitForteam1PositionOkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    secondTeamPosition_->show();
    firstTeamPosition_->hide();
    team2PositionTEXT();
}

engine::Step manager_mainMenu::waitForteam2PositionLeftClick() {
    return markAndRecord(team2PositionLeft_, team2PositionRight_, app::record::key::positionTeam2, 1);
}

engine::Step manager_mainMenu::waitForteam2PositionRightClick() {
    return markAndRecord(team2PositionRight_, team2PositionLeft_, app::record::key::positionTeam2, 2);
}

engine::Step manager_mainMenu::waitForteam2PositionOkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    tossScreen_->show();
    secondTeamPosition_->hide();
}

// ---- Toss and choices ----

std::optional<int> manager_mainMenu::tossSide(TossRole role) const {
    auto toss = runtime().store().getInt(app::record::key::toss);
    if (toss != 1 && toss != 2) return std::nullopt;
    int winner = static_cast<int>(toss);
    return role == TossRole::Winner ? winner : 3 - winner;
}

// `serve` and `Originalserve` always hold the same side, written in that order.
void manager_mainMenu::writeServeKeys(TossRole server) {
    if (auto side = tossSide(server)) {
        runtime().store().setInt(app::record::key::serve, *side);
        runtime().store().setInt(app::record::key::Originalserve, *side);
    }
}

// The title names the side's first player only, also in doubles.
void manager_mainMenu::setChoiceTitle(Element& title, TossRole chooser) {
    if (auto side = tossSide(chooser)) {
        const char* key = *side == 1 ? app::record::key::Team1Name : app::record::key::Team2Name;
        title.setText(runtime().store().getString(key) + " SELECT THE CHOICE");
    }
}

void manager_mainMenu::Team1TossClick() { buttons_.press(waitForTeam1TossClick()); }
void manager_mainMenu::Team2TossClick() { buttons_.press(waitForTeam2TossClick()); }
void manager_mainMenu::TossOkClick() { buttons_.pressOnce(pageChange_, waitForTossOkClick()); }

engine::Step manager_mainMenu::waitForTeam1TossClick() {
    return markAndRecord(toss1Image_, toss2Image_, app::record::key::toss, 1);
}

engine::Step manager_mainMenu::waitForTeam2TossClick() {
    return markAndRecord(toss2Image_, toss1Image_, app::record::key::toss, 2);
}

engine::Step manager_mainMenu::waitForTossOkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    tossScreen_->hide();
    choice1Screen_->show();
    setChoiceTitle(*choice1Screentitle_, TossRole::Winner);
}

void manager_mainMenu::choice1ServeClick() { buttons_.press(waitForchoice1ServeClick()); }
void manager_mainMenu::choice1ReceiverClick() { buttons_.press(waitForchoice1ReceiverClick()); }
void manager_mainMenu::choice1CourtClick() { buttons_.press(waitForchoice1CourtClick()); }
void manager_mainMenu::choice1OkClick() { buttons_.pressOnce(pageChange_, waitForchoice1OkClick()); }

engine::Step manager_mainMenu::waitForchoice1ServeClick() {
    co_await engine::seconds(stepWait);
    markOnly(*serve1Image_, {receive1Image_, court1Image_});
    writeServeKeys(TossRole::Winner);
    runtime().store().setInt(app::record::key::choiceSelected, 1);
}

engine::Step manager_mainMenu::waitForchoice1ReceiverClick() {
    co_await engine::seconds(stepWait);
    markOnly(*receive1Image_, {serve1Image_, court1Image_});
    writeServeKeys(TossRole::Loser);
    runtime().store().setInt(app::record::key::choiceSelected, 2);
}

// The court leaves the service to the other side's choice.
engine::Step manager_mainMenu::waitForchoice1CourtClick() {
    co_await engine::seconds(stepWait);
    markOnly(*court1Image_, {serve1Image_, receive1Image_});
    runtime().store().setInt(app::record::key::choiceSelected, 3);
}

engine::Step manager_mainMenu::waitForchoice1OkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    choice1Screen_->hide();
    choice2Screen_->show();
    setChoiceTitle(*choice2Screentitle_, TossRole::Loser);
    choice2list();
}

// The other side is offered what the winner left. Its marks are left alone, so a mark
// of an option now hidden stays on.
void manager_mainMenu::choice2list() {
    auto offer = [](Element& name, Element& tick, bool shown) {
        name.setShown(shown);
        tick.setShown(shown);
    };
    auto choice = runtime().store().getInt(app::record::key::choiceSelected);
    if (choice < 1 || choice > 3) return;
    offer(*choice2ServeName_, *choice2ServeTick_, choice != 1);
    offer(*choice2ReceiverName_, *choice2ReceiverTick_, choice != 2);
    offer(*choice2CourtName_, *choice2CourtTick_, choice != 3);
}

void manager_mainMenu::choice2ServeClick() { buttons_.press(waitForchoice2ServeClick()); }
void manager_mainMenu::choice2ReceiverClick() { buttons_.press(waitForchoice2ReceiverClick()); }
void manager_mainMenu::choice2CourtClick() { buttons_.press(waitForchoice2CourtClick()); }
void manager_mainMenu::choice2OkClick() { buttons_.pressOnce(pageChange_, waitForchoice2OkClick()); }

engine::Step manager_mainMenu::waitForchoice2ServeClick() {
    co_await engine::seconds(stepWait);
    markOnly(*serve2Image_, {receive2Image_, court2Image_});
    writeServeKeys(TossRole::Loser);
}

engine::Step manager_mainMenu::waitForchoice2ReceiverClick() {
    co_await engine::seconds(stepWait);
    markOnly(*receive2Image_, {serve2Image_, court2Image_});
    writeServeKeys(TossRole::Winner);
}

engine::Step manager_mainMenu::waitForchoice2CourtClick() {
    co_await engine::seconds(stepWait);
    markOnly(*court2Image_, {serve2Image_, receive2Image_});
}

engine::Step manager_mainMenu::waitForchoice2OkClick() {
    auto held = pageChange_.hold();
    co_await engine::seconds(stepWait);
    runtime().requestSceneLoad("GamePlay");
}
