#include "setup/manager_mainMenu.h"

#include <initializer_list>

#include "ads/InterstitialAdScene.h"
#include "app/MatchRecord.h"
#include "engine/Runtime.h"
#include "setup/NameText.h"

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
    on.setEnabled(true);
    for (Element* e : off) e->setEnabled(false);
}

bool anyEnabled(std::initializer_list<const Element*> marks) {
    for (const Element* e : marks)
        if (e->enabled()) return true;
    return false;
}

}  // namespace

void manager_mainMenu::bind(engine::Binder& b) {
    struct Field {
        const char* name;
        Element* manager_mainMenu::*member;
        std::optional<ElementKind> kind;
    };
    const auto input = ElementKind::TextInput, button = ElementKind::Button, label = ElementKind::Label,
               panel = ElementKind::Panel, image = ElementKind::Image;
    const std::optional<ElementKind> any;
    const Field fields[] = {
        {"editText1", &manager_mainMenu::editText1_, input},
        {"editText2", &manager_mainMenu::editText2_, input},
        {"editTextd1", &manager_mainMenu::editTextd1_, input},
        {"editTextd2", &manager_mainMenu::editTextd2_, input},
        {"set1", &manager_mainMenu::set1_, button},
        {"set3", &manager_mainMenu::set3_, button},
        {"set5", &manager_mainMenu::set5_, button},
        {"set6", &manager_mainMenu::set6_, button},
        {"confirmationScreen", &manager_mainMenu::confirmationScreen_, panel},
        {"confirmationText", &manager_mainMenu::confirmationText_, label},
        {"choice1Screentitle", &manager_mainMenu::choice1Screentitle_, label},
        {"choice2Screentitle", &manager_mainMenu::choice2Screentitle_, label},
        {"nameScreen", &manager_mainMenu::nameScreen_, panel},
        {"choice1Screen", &manager_mainMenu::choice1Screen_, panel},
        {"choice2Screen", &manager_mainMenu::choice2Screen_, panel},
        {"matchScreen", &manager_mainMenu::matchScreen_, panel},
        {"doublePlayerNameScreen", &manager_mainMenu::doublePlayerNameScreen_, panel},
        {"tossScreen", &manager_mainMenu::tossScreen_, panel},
        {"firstTeamPosition", &manager_mainMenu::firstTeamPosition_, panel},
        {"secondTeamPosition", &manager_mainMenu::secondTeamPosition_, panel},
        {"team1PositionTxt", &manager_mainMenu::team1PositionTxt_, label},
        {"team2PositionTxt", &manager_mainMenu::team2PositionTxt_, label},
        {"choice2ServeName", &manager_mainMenu::choice2ServeName_, any},
        {"choice2ServeTick", &manager_mainMenu::choice2ServeTick_, any},
        {"choice2ReceiverName", &manager_mainMenu::choice2ReceiverName_, any},
        {"choice2ReceiverTick", &manager_mainMenu::choice2ReceiverTick_, any},
        {"choice2CourtName", &manager_mainMenu::choice2CourtName_, any},
        {"choice2CourtTick", &manager_mainMenu::choice2CourtTick_, any},
        {"tossTeam1", &manager_mainMenu::tossTeam1_, label},
        {"tossTeam2", &manager_mainMenu::tossTeam2_, label},
        {"serve1Image", &manager_mainMenu::serve1Image_, image},
        {"receive1Image", &manager_mainMenu::receive1Image_, image},
        {"court1Image", &manager_mainMenu::court1Image_, image},
        {"serve2Image", &manager_mainMenu::serve2Image_, image},
        {"receive2Image", &manager_mainMenu::receive2Image_, image},
        {"court2Image", &manager_mainMenu::court2Image_, image},
        {"team1PositionLeft", &manager_mainMenu::team1PositionLeft_, image},
        {"team1PositionRight", &manager_mainMenu::team1PositionRight_, image},
        {"team2PositionLeft", &manager_mainMenu::team2PositionLeft_, image},
        {"team2PositionRight", &manager_mainMenu::team2PositionRight_, image},
        {"team1PositionOkbtn", &manager_mainMenu::team1PositionOkbtn_, button},
        {"team2PositionOkbtn", &manager_mainMenu::team2PositionOkbtn_, button},
        {"singleImage", &manager_mainMenu::singleImage_, image},
        {"doubleImage", &manager_mainMenu::doubleImage_, image},
        {"toss1Image", &manager_mainMenu::toss1Image_, image},
        {"toss2Image", &manager_mainMenu::toss2Image_, image},
        {"matchOkBtn", &manager_mainMenu::matchOkBtn_, button},
        {"doublePlayerOkBtn", &manager_mainMenu::doublePlayerOkBtn_, button},
        {"tossOkBtn", &manager_mainMenu::tossOkBtn_, button},
        {"choice1OkBtn", &manager_mainMenu::choice1OkBtn_, button},
        {"choice2OkBtn", &manager_mainMenu::choice2OkBtn_, button},
        {"internetMenu", &manager_mainMenu::internetMenu_, panel},
        {"internetOk", &manager_mainMenu::internetOk_, button},
    };
    for (const Field& f : fields) {
        if (f.kind) b.element(f.name, this->*f.member, *f.kind);
        else b.element(f.name, this->*f.member);
    }
    b.audio("btnClickSound", btnClickSound_);
    b.component("inter", inter_, /*optional=*/true);
}

void manager_mainMenu::handlers(engine::HandlerTable& t) {
    using Handler = void (manager_mainMenu::*)();
    const std::pair<const char*, Handler> table[] = {
        {"WhitePlayer", &manager_mainMenu::WhitePlayer},
        {"BlackPlayer", &manager_mainMenu::BlackPlayer},
        {"WhitePlayer2", &manager_mainMenu::WhitePlayer2},
        {"BlackPlayer2", &manager_mainMenu::BlackPlayer2},
        {"confirmationYesClick", &manager_mainMenu::confirmationYesClick},
        {"confirmationNoClick", &manager_mainMenu::confirmationNoClick},
        {"InternetOkClick", &manager_mainMenu::InternetOkClick},
        {"OnReadyClick", &manager_mainMenu::OnReadyClick},
        {"singleMatchClick", &manager_mainMenu::singleMatchClick},
        {"doubleMatchClick", &manager_mainMenu::doubleMatchClick},
        {"OneSet", &manager_mainMenu::OneSet},
        {"ThreeSet", &manager_mainMenu::ThreeSet},
        {"FiveSet", &manager_mainMenu::FiveSet},
        {"SixSet", &manager_mainMenu::SixSet},
        {"MatchOkClick", &manager_mainMenu::MatchOkClick},
        {"DoubleOkClick", &manager_mainMenu::DoubleOkClick},
        {"team1PositionLeftClick", &manager_mainMenu::team1PositionLeftClick},
        {"team1PositionRightClick", &manager_mainMenu::team1PositionRightClick},
        {"team1PositionOkClick", &manager_mainMenu::team1PositionOkClick},
        {"team2PositionLeftClick", &manager_mainMenu::team2PositionLeftClick},
        {"team2PositionRightClick", &manager_mainMenu::team2PositionRightClick},
        {"team2PositionOkClick", &manager_mainMenu::team2PositionOkClick},
        {"Team1TossClick", &manager_mainMenu::Team1TossClick},
        {"Team2TossClick", &manager_mainMenu::Team2TossClick},
        {"TossOkClick", &manager_mainMenu::TossOkClick},
        {"choice1ServeClick", &manager_mainMenu::choice1ServeClick},
        {"choice1ReceiverClick", &manager_mainMenu::choice1ReceiverClick},
        {"choice1CourtClick", &manager_mainMenu::choice1CourtClick},
        {"choice1OkClick", &manager_mainMenu::choice1OkClick},
        {"choice2ServeClick", &manager_mainMenu::choice2ServeClick},
        {"choice2ReceiverClick", &manager_mainMenu::choice2ReceiverClick},
        {"choice2CourtClick", &manager_mainMenu::choice2CourtClick},
        {"choice2OkClick", &manager_mainMenu::choice2OkClick},
    };
    // An init-capture, because Clang 14 cannot capture a structured binding by name.
    for (const auto& [name, handler] : table) t.add(name, [this, h = handler] { (this->*h)(); });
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
        bool doubles = runtime().store().getInt(record::key::match) == 2;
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

void manager_mainMenu::press(engine::Step step) {
    btnClickSound_->play();
    start(std::move(step));
}

// A choice between two options: after the wait, the pressed option's mark alone is on and
// the key records the choice.
engine::Step manager_mainMenu::markAndRecord(Element* on, Element* off, const char* key, int value) {
    co_await engine::seconds(stepWait);
    markOnly(*on, {off});
    runtime().store().setInt(key, value);
}

// ---- The quit confirmation and the no-network notice ----

void manager_mainMenu::confirmationYesClick() { press(waitForconfirmationYesClick()); }
void manager_mainMenu::confirmationNoClick() { press(waitForconfirmationNoClick()); }

void manager_mainMenu::InternetOkClick() {
    btnClickSound_->play();
    internetOk_->setScale({0.8f, 0.8f, 0.8f});
    start(waitforInternetOkClick());
}

engine::Step manager_mainMenu::waitForconfirmationYesClick() {
    co_await engine::seconds(stepWait);
    runtime().platform().device.quit();
}

// The scene is rebuilt from its file: pages, inputs, marks and flags start afresh, and
// the match record keeps what was written.
engine::Step manager_mainMenu::waitForconfirmationNoClick() {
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
    if (setup::characterCount(input.text()) > nameLimit) return;
    input.setText(setup::upperCase(input.text()));
    emptyFlag = input.text().empty();
}

void manager_mainMenu::WhitePlayer() { nameEdited(*editText1_, team1_); }
void manager_mainMenu::BlackPlayer() { nameEdited(*editText2_, team2_); }
void manager_mainMenu::WhitePlayer2() { nameEdited(*editTextd1_, teamd1_); }
void manager_mainMenu::BlackPlayer2() { nameEdited(*editTextd2_, teamd2_); }

void manager_mainMenu::OnReadyClick() { press(waitForReadyClick()); }

engine::Step manager_mainMenu::waitForReadyClick() {
    co_await engine::seconds(stepWait);
    auto& store = runtime().store();
    store.setString(record::key::Team1Name, team1_ ? std::string("PLAYER 1") : editText1_->text());
    store.setString(record::key::Team2Name, team2_ ? std::string("PLAYER 2") : editText2_->text());
    matchScreen_->show();
    nameScreen_->hide();
}

void manager_mainMenu::DoubleOkClick() { press(waitForDoubleOkClick()); }

// A partner left empty has no default: its key keeps whatever it holds.
engine::Step manager_mainMenu::waitForDoubleOkClick() {
    co_await engine::seconds(stepWait);
    auto& store = runtime().store();
    if (!teamd1_) store.setString(record::key::Teamd1Name, editTextd1_->text());
    if (!teamd2_) store.setString(record::key::Teamd2Name, editTextd2_->text());
    doublePlayerNameScreen_->hide();
    firstTeamPosition_->show();
    team1PositionTEXT();
    rotationDetailsdata();
}

// ---- Match type and set count ----

void manager_mainMenu::singleMatchClick() { press(waitForSingleMatchClick()); }
void manager_mainMenu::doubleMatchClick() { press(waitFordoubleMatchClick()); }

engine::Step manager_mainMenu::waitForSingleMatchClick() {
    co_await engine::seconds(stepWait);
    markOnly(*singleImage_, {doubleImage_});
    runtime().store().setInt(record::key::match, 1);
}

engine::Step manager_mainMenu::waitFordoubleMatchClick() {
    co_await engine::seconds(stepWait);
    markOnly(*doubleImage_, {singleImage_});
    runtime().store().setInt(record::key::match, 2);
}

void manager_mainMenu::OneSet() { press(waitForOneSetClick()); }
void manager_mainMenu::ThreeSet() { press(waitForThreeSetClick()); }
void manager_mainMenu::FiveSet() { press(waitForFiveSetClick()); }
void manager_mainMenu::SixSet() { press(waitForSixSetClick()); }

// The chosen count's button cannot be pressed again and shows a black outline; the
// others are offered with a white one.
void manager_mainMenu::chooseSets(int count, Element& chosen) {
    runtime().store().setInt(record::key::Set, count);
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

void manager_mainMenu::MatchOkClick() { press(waitForMatchOkClick()); }

engine::Step manager_mainMenu::waitForMatchOkClick() {
    co_await engine::seconds(stepWait);
    switch (runtime().store().getInt(record::key::match)) {
    case 1:
        matchScreen_->hide();
        tossScreen_->show();
        rotationDetailsdata();
        break;
    case 2:
        matchScreen_->hide();
        doublePlayerNameScreen_->show();
        break;
    default:
        break;
    }
}

void manager_mainMenu::rotationDetailsdata() {
    const auto& store = runtime().store();
    switch (store.getInt(record::key::match)) {
    case 1:
        tossTeam1_->setText(store.getString(record::key::Team1Name));
        tossTeam2_->setText(store.getString(record::key::Team2Name));
        break;
    case 2:
        tossTeam1_->setText(store.getString(record::key::Team1Name) + "+" + store.getString(record::key::Teamd1Name));
        tossTeam2_->setText(store.getString(record::key::Team2Name) + "+" + store.getString(record::key::Teamd2Name));
        break;
    default:
        break;
    }
}

// ---- Doubles positions ----

void manager_mainMenu::team1PositionTEXT() {
    team1PositionTxt_->setText("POSITION OF " + runtime().store().getString(record::key::Team1Name) + " Player.");
}

void manager_mainMenu::team2PositionTEXT() {
    team2PositionTxt_->setText("POSITION OF " + runtime().store().getString(record::key::Team2Name) + " Player.");
}

void manager_mainMenu::team1PositionLeftClick() { press(waitForteam1PositionLeftClick()); }
void manager_mainMenu::team1PositionRightClick() { press(waitForteam1PositionRightClick()); }
void manager_mainMenu::team1PositionOkClick() { press(waitForteam1PositionOkClick()); }
void manager_mainMenu::team2PositionLeftClick() { press(waitForteam2PositionLeftClick()); }
void manager_mainMenu::team2PositionRightClick() { press(waitForteam2PositionRightClick()); }
void manager_mainMenu::team2PositionOkClick() { press(waitForteam2PositionOkClick()); }

engine::Step manager_mainMenu::waitForteam1PositionLeftClick() { return markAndRecord(team1PositionLeft_, team1PositionRight_, record::key::positionTeam1, 1); }

engine::Step manager_mainMenu::waitForteam1PositionRightClick() { return markAndRecord(team1PositionRight_, team1PositionLeft_, record::key::positionTeam1, 2); }

engine::Step manager_mainMenu::waitForteam1PositionOkClick() {
    co_await engine::seconds(stepWait);
    secondTeamPosition_->show();
    firstTeamPosition_->hide();
    team2PositionTEXT();
}

engine::Step manager_mainMenu::waitForteam2PositionLeftClick() { return markAndRecord(team2PositionLeft_, team2PositionRight_, record::key::positionTeam2, 1); }

engine::Step manager_mainMenu::waitForteam2PositionRightClick() { return markAndRecord(team2PositionRight_, team2PositionLeft_, record::key::positionTeam2, 2); }

engine::Step manager_mainMenu::waitForteam2PositionOkClick() {
    co_await engine::seconds(stepWait);
    tossScreen_->show();
    secondTeamPosition_->hide();
}

// ---- Toss and choices ----

std::optional<int> manager_mainMenu::tossSide(TossRole role) const {
    auto toss = runtime().store().getInt(record::key::toss);
    if (toss != 1 && toss != 2) return std::nullopt;
    int winner = static_cast<int>(toss);
    return role == TossRole::Winner ? winner : 3 - winner;
}

// `serve` and `Originalserve` always hold the same side, written in that order.
void manager_mainMenu::writeServeKeys(TossRole server) {
    if (auto side = tossSide(server)) {
        runtime().store().setInt(record::key::serve, *side);
        runtime().store().setInt(record::key::Originalserve, *side);
    }
}

// The title names the side's first player only, also in doubles.
void manager_mainMenu::setChoiceTitle(Element& title, TossRole chooser) {
    if (auto side = tossSide(chooser)) {
        const char* key = *side == 1 ? record::key::Team1Name : record::key::Team2Name;
        title.setText(runtime().store().getString(key) + " SELECT THE CHOICE");
    }
}

void manager_mainMenu::Team1TossClick() { press(waitForTeam1TossClick()); }
void manager_mainMenu::Team2TossClick() { press(waitForTeam2TossClick()); }
void manager_mainMenu::TossOkClick() { press(waitForTossOkClick()); }

engine::Step manager_mainMenu::waitForTeam1TossClick() { return markAndRecord(toss1Image_, toss2Image_, record::key::toss, 1); }

engine::Step manager_mainMenu::waitForTeam2TossClick() { return markAndRecord(toss2Image_, toss1Image_, record::key::toss, 2); }

engine::Step manager_mainMenu::waitForTossOkClick() {
    co_await engine::seconds(stepWait);
    tossScreen_->hide();
    choice1Screen_->show();
    setChoiceTitle(*choice1Screentitle_, TossRole::Winner);
}

void manager_mainMenu::choice1ServeClick() { press(waitForchoice1ServeClick()); }
void manager_mainMenu::choice1ReceiverClick() { press(waitForchoice1ReceiverClick()); }
void manager_mainMenu::choice1CourtClick() { press(waitForchoice1CourtClick()); }
void manager_mainMenu::choice1OkClick() { press(waitForchoice1OkClick()); }

engine::Step manager_mainMenu::waitForchoice1ServeClick() {
    co_await engine::seconds(stepWait);
    markOnly(*serve1Image_, {receive1Image_, court1Image_});
    writeServeKeys(TossRole::Winner);
    runtime().store().setInt(record::key::choiceSelected, 1);
}

engine::Step manager_mainMenu::waitForchoice1ReceiverClick() {
    co_await engine::seconds(stepWait);
    markOnly(*receive1Image_, {serve1Image_, court1Image_});
    writeServeKeys(TossRole::Loser);
    runtime().store().setInt(record::key::choiceSelected, 2);
}

// The court leaves the service to the other side's choice.
engine::Step manager_mainMenu::waitForchoice1CourtClick() {
    co_await engine::seconds(stepWait);
    markOnly(*court1Image_, {serve1Image_, receive1Image_});
    runtime().store().setInt(record::key::choiceSelected, 3);
}

engine::Step manager_mainMenu::waitForchoice1OkClick() {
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
    auto choice = runtime().store().getInt(record::key::choiceSelected);
    if (choice < 1 || choice > 3) return;
    offer(*choice2ServeName_, *choice2ServeTick_, choice != 1);
    offer(*choice2ReceiverName_, *choice2ReceiverTick_, choice != 2);
    offer(*choice2CourtName_, *choice2CourtTick_, choice != 3);
}

void manager_mainMenu::choice2ServeClick() { press(waitForchoice2ServeClick()); }
void manager_mainMenu::choice2ReceiverClick() { press(waitForchoice2ReceiverClick()); }
void manager_mainMenu::choice2CourtClick() { press(waitForchoice2CourtClick()); }
void manager_mainMenu::choice2OkClick() { press(waitForchoice2OkClick()); }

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
    co_await engine::seconds(stepWait);
    runtime().requestSceneLoad("GamePlay");
}
