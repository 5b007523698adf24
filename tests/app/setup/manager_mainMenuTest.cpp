#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/MatchRecord.h"
#include "app/setup/manager_mainMenu.h"
#include "tests/support/World.h"

using testing_support::World;

namespace {

namespace key = app::record::key;

const std::vector<std::string> pages = {"nameScreen",        "matchScreen",        "doublePlayerNameScreen",
                                        "firstTeamPosition", "secondTeamPosition", "tossScreen",
                                        "choice1Screen",     "choice2Screen"};

const std::vector<std::string> okButtons = {"matchOkBtn",        "doublePlayerOkBtn", "tossOkBtn",
                                            "choice1OkBtn",      "choice2OkBtn",      "team1PositionOkbtn",
                                            "team2PositionOkbtn"};

const std::vector<std::string> marks = {
    "singleImage",       "doubleImage",        "toss1Image",        "toss2Image",        "serve1Image",
    "receive1Image",     "court1Image",        "serve2Image",       "receive2Image",     "court2Image",
    "team1PositionLeft", "team1PositionRight", "team2PositionLeft", "team2PositionRight"};

// A tap, the half second its step waits, and a frame for the per-frame pass to show the
// next OK button.
std::string press(const std::string& button) { return "tap " + button + "\nwait 0.5\nframes 1\n"; }

// The pages of each match type, each with the script that leads to it from the page before.
const std::string toMatch = press("OnReadyClick");
const std::string singlesToToss = toMatch + press("singleMatchClick") + press("matchOkBtn");
const std::string doublesToPartners = toMatch + press("doubleMatchClick") + press("matchOkBtn");
const std::string doublesToFirstPosition =
    doublesToPartners + "type editTextd1 cat\ntype editTextd2 dan\nframes 1\n" + press("doublePlayerOkBtn");
const std::string doublesToSecondPosition =
    doublesToFirstPosition + press("team1PositionLeftClick") + press("team1PositionOkbtn");
const std::string doublesToToss =
    doublesToSecondPosition + press("team2PositionLeftClick") + press("team2PositionOkbtn");
const std::string tossToChoice1 = press("Team1TossClick") + press("tossOkBtn");
const std::string choice1ToChoice2 = press("choice1ServeClick") + press("choice1OkBtn");

// Hears scene loads, so a request for "GamePlay" shows whether or not its file exists here.
struct SceneLoads final : engine::RuntimeObserver {
    std::vector<std::string> names;
    void sceneLoaded(const std::string& name) override { names.push_back(name); }
    void loadFailed(const engine::Error& error) override {
        std::size_t at = error.message.find("(scene \"");
        names.push_back(at == std::string::npos
                            ? error.message
                            : error.message.substr(at + 8, error.message.find('"', at + 8) - at - 8));
    }
    int count(const std::string& name) const {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

struct MainMenuTest : ::testing::Test {
    MainMenuTest() {
        // As at app start: the record reset comes before the menu opens.
        app::record::reset(world.store);
        world.runtime->setObserver(&loads);
        world.open("MainMenu");
    }

    // Runs a script that must be carried out line by line without an error.
    void run(const std::string& lines) {
        world.script(lines);
        auto errors = world.errors();
        ASSERT_TRUE(errors.empty()) << errors.front().dump();
    }

    manager_mainMenu& menu() { return *world.el("MainMenu").findComponent<manager_mainMenu>(); }

    std::vector<std::string> shownPages() {
        std::vector<std::string> out;
        for (auto& p : pages)
            if (world.el(p).shown()) out.push_back(p);
        return out;
    }
    using Pages = std::vector<std::string>;

    void expectRecord(std::initializer_list<std::pair<const char*, int>> keys) {
        for (auto& [k, value] : keys) EXPECT_EQ(world.i(k), value) << k;
    }

    std::size_t clicks() {
        std::size_t n = 0;
        for (auto& e : world.log.events("sound"))
            if (e["clip"] == "click") ++n;
        return n;
    }

    SceneLoads loads;
    World world;
};

TEST_F(MainMenuTest, OpensOnTheNamePageWithEverythingElseHiddenAndNoMarkOn) {
    run("frames 1");
    EXPECT_EQ(shownPages(), Pages{"nameScreen"});
    EXPECT_FALSE(world.visible("confirmationScreen"));
    EXPECT_FALSE(world.visible("internetMenu"));
    EXPECT_FALSE(world.visible("shareImage"));
    for (auto& b : okButtons) EXPECT_FALSE(world.el(b).shown()) << b;
    for (auto& m : marks) EXPECT_FALSE(world.el(m).markDrawn()) << m;
    EXPECT_TRUE(menu().team1() && menu().team2() && menu().teamd1() && menu().teamd2());
    EXPECT_FALSE(menu().backCheck1());
    EXPECT_TRUE(menu().backCheck2());
    // Opening reads and writes nothing of the record.
    EXPECT_EQ(world.store.entries().size(), 3u);
}

TEST_F(MainMenuTest, AsksForAnAdvertFiveSecondsAfterOpening) {
    auto shows = [&] { return world.log.events("ad").size(); };
    run("ads fill\nwait 4.99");
    std::size_t before = shows();
    run("wait 0.01");
    auto ads = world.log.events("ad");
    ASSERT_EQ(ads.size(), before + 1);
    EXPECT_EQ(ads.back()["op"], "show");
    EXPECT_EQ(ads.back()["t"], 5.0);
}

TEST_F(MainMenuTest, SinglesWithDefaultNamesLoadTheScoreboardWithTheirRecord) {
    run(toMatch);
    EXPECT_EQ(shownPages(), Pages{"matchScreen"});
    EXPECT_EQ(world.s(key::Team1Name), "PLAYER 1");
    EXPECT_EQ(world.s(key::Team2Name), "PLAYER 2");

    run(press("singleMatchClick") + press("matchOkBtn"));
    EXPECT_EQ(shownPages(), Pages{"tossScreen"});
    EXPECT_EQ(world.text("tossTeam1"), "PLAYER 1");
    EXPECT_EQ(world.text("tossTeam2"), "PLAYER 2");

    run(tossToChoice1);
    EXPECT_EQ(shownPages(), Pages{"choice1Screen"});
    EXPECT_EQ(world.text("choice1Screentitle"), "PLAYER 1 SELECT THE CHOICE");

    run(choice1ToChoice2);
    EXPECT_EQ(shownPages(), Pages{"choice2Screen"});
    EXPECT_EQ(world.text("choice2Screentitle"), "PLAYER 2 SELECT THE CHOICE");
    EXPECT_FALSE(world.visible("choice2ServeClick"));
    EXPECT_TRUE(world.visible("choice2ReceiverClick"));
    EXPECT_TRUE(world.visible("choice2CourtClick"));

    run(press("choice2ReceiverClick") + "tap choice2OkBtn\nwait 0.49");
    EXPECT_EQ(loads.count("GamePlay"), 0);
    // What the scoreboard will find when it opens.
    expectRecord({{key::match, 1},
                  {key::Set, 3},
                  {key::toss, 1},
                  {key::choiceSelected, 1},
                  {key::serve, 1},
                  {key::Originalserve, 1},
                  {key::noOfPoints, 11},
                  {key::CurrentSet, 1}});
    for (const char* doublesOnly : {key::Teamd1Name, key::Teamd2Name, key::positionTeam1, key::positionTeam2})
        EXPECT_FALSE(world.store.has(doublesOnly)) << doublesOnly;
    run("wait 0.01");
    EXPECT_EQ(loads.count("GamePlay"), 1);
}

TEST_F(MainMenuTest, DoublesNameBothPlayersOfEachSideAndTheirPositions) {
    run("type editText1 ann\ntype editText2 bob\n" + toMatch + press("set5") + press("doubleMatchClick") +
        press("matchOkBtn"));
    EXPECT_EQ(shownPages(), Pages{"doublePlayerNameScreen"});
    EXPECT_FALSE(world.el("doublePlayerOkBtn").shown());
    run("type editTextd1 cat\nframes 1");
    EXPECT_FALSE(world.el("doublePlayerOkBtn").shown());
    run("type editTextd2 dan\nframes 1");
    EXPECT_TRUE(world.visible("doublePlayerOkBtn"));

    run(press("doublePlayerOkBtn"));
    EXPECT_EQ(shownPages(), Pages{"firstTeamPosition"});
    EXPECT_EQ(world.s(key::Teamd1Name), "CAT");
    EXPECT_EQ(world.s(key::Teamd2Name), "DAN");
    // Titles name the first player of a side only.
    EXPECT_EQ(world.text("team1PositionTxt"), "POSITION OF ANN Player.");

    run(press("team1PositionRightClick") + press("team1PositionOkbtn"));
    EXPECT_EQ(shownPages(), Pages{"secondTeamPosition"});
    EXPECT_EQ(world.text("team2PositionTxt"), "POSITION OF BOB Player.");

    run(press("team2PositionLeftClick") + press("team2PositionOkbtn"));
    EXPECT_EQ(shownPages(), Pages{"tossScreen"});
    EXPECT_EQ(world.text("tossTeam1"), "ANN+CAT");
    EXPECT_EQ(world.text("tossTeam2"), "BOB+DAN");

    run(press("Team2TossClick") + press("tossOkBtn"));
    EXPECT_EQ(world.text("choice1Screentitle"), "BOB SELECT THE CHOICE");
    run(press("choice1ReceiverClick") + press("choice1OkBtn"));
    EXPECT_EQ(world.text("choice2Screentitle"), "ANN SELECT THE CHOICE");
    EXPECT_TRUE(world.visible("choice2ServeClick"));
    EXPECT_FALSE(world.visible("choice2ReceiverClick"));
    EXPECT_TRUE(world.visible("choice2CourtClick"));

    run(press("choice2CourtClick") + "tap choice2OkBtn\nwait 0.49");
    EXPECT_EQ(world.s(key::Team1Name), "ANN");
    EXPECT_EQ(world.s(key::Team2Name), "BOB");
    // Side 2 won the toss and receives: side 1 serves first.
    expectRecord({{key::match, 2},
                  {key::Set, 5},
                  {key::positionTeam1, 2},
                  {key::positionTeam2, 1},
                  {key::toss, 2},
                  {key::choiceSelected, 2},
                  {key::serve, 1},
                  {key::Originalserve, 1}});
    run("wait 0.01");
    EXPECT_EQ(loads.count("GamePlay"), 1);
}

TEST_F(MainMenuTest, WithoutAMatchTypeTheMatchPageCannotBeLeftForward) {
    run(toMatch + press("set3") + "wait 1");
    EXPECT_FALSE(world.el("matchOkBtn").shown());
    EXPECT_EQ(world.i(key::match), 0);
}

TEST_F(MainMenuTest, TheLaterMatchTypeWins) {
    run(toMatch + press("singleMatchClick") + press("doubleMatchClick"));
    EXPECT_FALSE(world.el("singleImage").markDrawn());
    EXPECT_TRUE(world.el("doubleImage").markDrawn());
    EXPECT_EQ(world.i(key::match), 2);
}

struct BackCase {
    const char* label;
    std::string path;
    const char* from;
    const char* to;
};

class BackKey : public MainMenuTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKey, StepsBackOnePageAndWritesNothing) {
    const auto& c = GetParam();
    run(c.path);
    ASSERT_EQ(shownPages(), Pages{c.from});
    auto before = world.store.entries();
    run("key back\nframes 1");
    EXPECT_EQ(shownPages(), Pages{c.to});
    EXPECT_EQ(world.store.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BackKey,
    ::testing::Values(
        BackCase{"match", toMatch, "matchScreen", "nameScreen"},
        BackCase{"partners", doublesToPartners, "doublePlayerNameScreen", "matchScreen"},
        BackCase{"firstPosition", doublesToFirstPosition, "firstTeamPosition", "doublePlayerNameScreen"},
        BackCase{"secondPosition", doublesToSecondPosition, "secondTeamPosition", "firstTeamPosition"},
        BackCase{"doublesToss", doublesToToss, "tossScreen", "secondTeamPosition"},
        BackCase{"singlesToss", singlesToToss, "tossScreen", "matchScreen"},
        BackCase{"choice1", singlesToToss + tossToChoice1, "choice1Screen", "tossScreen"},
        BackCase{"choice2", singlesToToss + tossToChoice1 + choice1ToChoice2, "choice2Screen",
                 "choice1Screen"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainMenuTest, BackKeyHeldDownStepsBackOncePerSecond) {
    run(doublesToToss + tossToChoice1 + choice1ToChoice2 + "key back down\nframes 1");
    const std::vector<std::string> way = {
        "choice1Screen",          "tossScreen",  "secondTeamPosition", "firstTeamPosition",
        "doublePlayerNameScreen", "matchScreen", "nameScreen"};
    EXPECT_EQ(shownPages(), Pages{way[0]});
    EXPECT_TRUE(menu().backCheck1());
    EXPECT_FALSE(menu().backCheck2());
    // Each step waits out the 1.0 s guard, whose end the pass sees one frame later.
    for (std::size_t i = 1; i < way.size(); ++i) {
        run("wait 0.5");
        EXPECT_EQ(shownPages(), Pages{way[i - 1]}) << "half way to " << way[i];
        run("wait 0.51");
        EXPECT_EQ(shownPages(), Pages{way[i]});
    }
    EXPECT_FALSE(world.visible("confirmationScreen"));
    run("wait 1.01");
    EXPECT_TRUE(world.visible("confirmationScreen"));
    EXPECT_EQ(shownPages(), Pages{"nameScreen"});
}

TEST_F(MainMenuTest, BackOnTheFirstPageAsksBeforeQuittingAndYesQuits) {
    run("key back\nframes 1");
    EXPECT_TRUE(world.visible("confirmationScreen"));
    EXPECT_TRUE(world.visible("nameScreen"));
    run("wait 1.1\nkey back\nframes 1");
    EXPECT_TRUE(world.visible("confirmationScreen"));

    run("tap confirmationYesClick\nwait 0.49");
    EXPECT_TRUE(world.log.events("quit").empty());
    run("wait 0.01");
    ASSERT_EQ(world.log.events("quit").size(), 1u);
    EXPECT_EQ(world.log.events("quit")[0]["t"], world.runtime->now());
}

TEST_F(MainMenuTest, NoReopensTheSceneAsLaidOutAndKeepsTheRecord) {
    run("type editText1 ann\n" + toMatch + press("set5") + "key back\nwait 1.1\nkey back\nframes 1");
    ASSERT_TRUE(world.visible("confirmationScreen"));
    const engine::Scene* before = world.runtime->scene();
    std::size_t clicksBefore = clicks();

    run("tap confirmationNoClick\nwait 0.49");
    EXPECT_EQ(world.runtime->scene(), before);
    run("wait 0.02");
    EXPECT_EQ(clicks(), clicksBefore + 1);
    EXPECT_NE(world.runtime->scene(), before);
    EXPECT_EQ(loads.count("MainMenu"), 2);
    EXPECT_EQ(shownPages(), Pages{"nameScreen"});
    EXPECT_FALSE(world.visible("confirmationScreen"));
    EXPECT_EQ(world.text("editText1"), "");
    EXPECT_EQ(world.el("set5").outline(), (engine::Color{255, 255, 255, 255}));
    EXPECT_TRUE(world.el("set5").interactable());
    EXPECT_TRUE(menu().team1());
    EXPECT_TRUE(menu().backCheck2());
    EXPECT_EQ(world.s(key::Team1Name), "ANN");
    EXPECT_EQ(world.i(key::Set), 5);

    // The reopened scene asks for its own advert five seconds on.
    run("ads fill\nwait 5");
    EXPECT_EQ(world.log.events("ad").back()["op"], "show");
}

TEST_F(MainMenuTest, OfflineNoticeComesBackEachFrameUntilTheNetworkReturns) {
    run("network off\nframes 1");
    EXPECT_TRUE(world.visible("internetMenu"));

    run("tap internetOk");
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(world.el("internetOk").scale(), (engine::Vec3{0.8f, 0.8f, 0.8f}));
    run("wait 0.29");
    EXPECT_EQ(world.el("internetOk").scale().x, 0.8f);
    run("wait 0.01");
    EXPECT_EQ(world.el("internetOk").scale(), (engine::Vec3{1, 1, 1}));
    EXPECT_TRUE(world.el("internetMenu").shown());
    run("wait 0.2");
    EXPECT_FALSE(world.el("internetMenu").shown());
    run("frames 1");
    EXPECT_TRUE(world.el("internetMenu").shown()) << "still offline";

    run("network on\ntap internetOk\nwait 0.5\nframes 10");
    EXPECT_FALSE(world.el("internetMenu").shown());
}

TEST_F(MainMenuTest, TheNoticeCoversEveryPage) {
    run(singlesToToss + "network off\nframes 1");
    auto hit = world.runtime->hitTest(world.el("Team1TossClick").worldRect().centre());
    const engine::Element* up = hit.target;
    while (up && up->name() != "internetMenu") up = up->parent();
    EXPECT_NE(up, nullptr) << "the tap reaches the page under the notice";
}

struct NameCase {
    const char* label;
    const char* typed;
    const char* shown;
    const char* stored;
};

class NameInput : public MainMenuTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameInput, IsShownAndStoredInUpperCase) {
    const auto& c = GetParam();
    run(std::string("type editText1 ") + c.typed + "\ntype editText2 " + c.typed + "\n" + toMatch);
    EXPECT_EQ(world.text("editText1"), c.shown);
    EXPECT_EQ(world.s(key::Team1Name), c.stored);
    EXPECT_EQ(world.s(key::Team2Name), std::string(c.stored) == "PLAYER 1" ? "PLAYER 2" : c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameInput,
    ::testing::Values(NameCase{"lowerCase", "ann lee", "ANN LEE", "ANN LEE"},
                      NameCase{"empty", "", "", "PLAYER 1"},
                      NameCase{"blanks", "   ", "   ", "   "},  // a text of blanks is not empty
                      NameCase{"latin", "zoë ştefan łódź", "ZOË ŞTEFAN ŁÓDŹ", "ZOË ŞTEFAN ŁÓDŹ"},
                      NameCase{"cutAt25", "abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXY",
                               "ABCDEFGHIJKLMNOPQRSTUVWXY"},
                      NameCase{"twentyFiveAccents", "ééééééééééééééééééééééééé", "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ",
                               "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainMenuTest, ANameTypedAndErasedGetsTheDefault) {
    run("type editText1 ann\ntype editText1 \n" + toMatch);
    EXPECT_TRUE(menu().team1());
    EXPECT_EQ(world.s(key::Team1Name), "PLAYER 1");
}

TEST_F(MainMenuTest, ATextOverTwentyFiveCharactersIsLeftAsTypedWithItsFlag) {
    // The scene's inputs cut at 25 characters; without that limit the handler's own rule shows.
    world.el("editText1").setCharacterLimit(0);
    world.el("editText2").setCharacterLimit(0);
    run("type editText1 ann\ntype editText1 abcdefghijklmnopqrstuvwxyz\ntype editText2 "
        "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(world.text("editText1"), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_FALSE(menu().team1()) << "keeps the flag of ANN";
    EXPECT_TRUE(menu().team2()) << "keeps the flag of the empty input";
    run(toMatch);
    EXPECT_EQ(world.s(key::Team1Name), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(world.s(key::Team2Name), "PLAYER 2");
}

struct SetCase {
    const char* button;
    int sets;
};

class SetCount : public MainMenuTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetCount, WritesTheCountAndMarksItsButton) {
    const auto& c = GetParam();
    run(toMatch + press(c.button));
    EXPECT_EQ(world.i(key::Set), c.sets);
    for (const char* b : {"set1", "set3", "set5", "set6"}) {
        bool chosen = std::string(b) == c.button;
        EXPECT_EQ(world.el(b).interactable(), !chosen) << b;
        EXPECT_EQ(world.el(b).outline(),
                  chosen ? (engine::Color{0, 0, 0, 255}) : (engine::Color{255, 255, 255, 255}))
            << b;
    }
    world.script(std::string("tap ") + c.button);
    ASSERT_EQ(world.errors().size(), 1u);
    EXPECT_EQ(world.errors()[0]["error"], std::string(c.button) + " is not interactable");
}

INSTANTIATE_TEST_SUITE_P(Buttons, SetCount,
                         ::testing::Values(SetCase{"set1", 1}, SetCase{"set3", 3}, SetCase{"set5", 5},
                                           SetCase{"set6", 7}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(MainMenuTest, AnotherSetCountFreesTheButtonChosenBefore) {
    run(toMatch + press("set6") + press("set1"));
    EXPECT_EQ(world.i(key::Set), 1);
    EXPECT_TRUE(world.el("set6").interactable());
    EXPECT_FALSE(world.el("set1").interactable());
}

// Who serves first, for either side winning the toss.
struct ServeCase {
    const char* label;
    const char* winnerChoice;
    const char* otherChoice;
    int choiceSelected;
    bool winnerServes;
};

class WhoServesFirst : public MainMenuTest,
                       public ::testing::WithParamInterface<std::tuple<ServeCase, int>> {};

TEST_P(WhoServesFirst, FollowsBothChoices) {
    const auto& [c, winner] = GetParam();
    std::string toss = winner == 1 ? "Team1TossClick" : "Team2TossClick";
    run(singlesToToss + press(toss) + press("tossOkBtn") +
        press(std::string("choice1") + c.winnerChoice + "Click") + press("choice1OkBtn") +
        press(std::string("choice2") + c.otherChoice + "Click"));
    int serving = c.winnerServes ? winner : 3 - winner;
    expectRecord({{key::toss, winner},
                  {key::choiceSelected, c.choiceSelected},
                  {key::serve, serving},
                  {key::Originalserve, serving}});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WhoServesFirst,
    ::testing::Combine(::testing::Values(ServeCase{"serveThenReceive", "Serve", "Receiver", 1, true},
                                         ServeCase{"serveThenCourt", "Serve", "Court", 1, true},
                                         ServeCase{"receiveThenServe", "Receiver", "Serve", 2, false},
                                         ServeCase{"receiveThenCourt", "Receiver", "Court", 2, false},
                                         ServeCase{"courtThenServe", "Court", "Serve", 3, false},
                                         ServeCase{"courtThenReceive", "Court", "Receiver", 3, true}),
                       ::testing::Values(1, 2)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).label) + "_side" +
               std::to_string(std::get<1>(info.param)) + "Won";
    });

struct OfferCase {
    const char* winnerChoice;
    bool serve, receive, court;
};

class ChoiceList : public MainMenuTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(ChoiceList, OffersWhatTheWinnerLeft) {
    const auto& c = GetParam();
    run(singlesToToss + tossToChoice1 + press(std::string("choice1") + c.winnerChoice + "Click") +
        press("choice1OkBtn"));
    // Hiding an option's name and tick box hides the whole option.
    EXPECT_EQ(world.visible("choice2ServeClick"), c.serve);
    EXPECT_EQ(world.visible("choice2ServeTick"), c.serve);
    EXPECT_EQ(world.visible("serve2Image"), c.serve);
    EXPECT_EQ(world.visible("choice2ReceiverClick"), c.receive);
    EXPECT_EQ(world.visible("choice2ReceiverTick"), c.receive);
    EXPECT_EQ(world.visible("choice2CourtClick"), c.court);
    EXPECT_EQ(world.visible("choice2CourtTick"), c.court);
}

INSTANTIATE_TEST_SUITE_P(WinnerChoices, ChoiceList,
                         ::testing::Values(OfferCase{"Serve", false, true, true},
                                           OfferCase{"Receiver", true, false, true},
                                           OfferCase{"Court", true, true, false}),
                         [](const auto& info) { return std::string(info.param.winnerChoice); });

TEST_F(MainMenuTest, GoingBackAndChangingTheWinnersChoiceKeepsTheOtherMark) {
    run(singlesToToss + tossToChoice1 + choice1ToChoice2 + press("choice2CourtClick"));
    EXPECT_EQ(world.i(key::serve), 1);
    run("key back\nframes 1\n" + press("choice1CourtClick") + press("choice1OkBtn"));
    EXPECT_EQ(shownPages(), Pages{"choice2Screen"});
    EXPECT_FALSE(world.visible("choice2CourtClick"));
    EXPECT_TRUE(world.el("court2Image").markDrawn());
    EXPECT_TRUE(world.visible("choice2OkBtn"));
    EXPECT_EQ(world.i(key::choiceSelected), 3);
    // The serve keys still hold what the winner's serve wrote.
    EXPECT_EQ(world.i(key::serve), 1);
    run("tap choice2OkBtn\nwait 0.5");
    EXPECT_EQ(loads.count("GamePlay"), 1);
}

TEST_F(MainMenuTest, ChangingTheTossLaterLeavesTheServeKeys) {
    run(singlesToToss + tossToChoice1 + press("choice1ServeClick") + "key back\nframes 1\n" +
        press("Team2TossClick"));
    EXPECT_EQ(world.i(key::toss), 2);
    EXPECT_EQ(world.i(key::serve), 1);
    EXPECT_TRUE(world.el("toss2Image").markDrawn());
    EXPECT_FALSE(world.el("toss1Image").markDrawn());
    run(press("tossOkBtn") + press("choice1ServeClick"));
    EXPECT_EQ(world.i(key::serve), 2);
}

TEST_F(MainMenuTest, PagesShowAgainAsTheyWereLeft) {
    run(doublesToToss + "key back\nwait 1.1\nkey back\nwait 1.1\nkey back\nframes 1");
    ASSERT_EQ(shownPages(), Pages{"doublePlayerNameScreen"});
    EXPECT_EQ(world.text("editTextd1"), "CAT");
    EXPECT_TRUE(world.visible("doublePlayerOkBtn"));
    run(press("doublePlayerOkBtn"));
    EXPECT_TRUE(world.el("team1PositionLeft").markDrawn());
    EXPECT_TRUE(world.visible("team1PositionOkbtn"));
}

TEST_F(MainMenuTest, APartnerErasedAfterTheOkAppearedIsNotStored) {
    run(doublesToPartners + "type editTextd1 cat\ntype editTextd2 dan\nframes 1\ntype editTextd1 \nframes 1");
    EXPECT_TRUE(world.visible("doublePlayerOkBtn"));
    run(press("doublePlayerOkBtn"));
    EXPECT_FALSE(world.store.has(key::Teamd1Name));
    EXPECT_EQ(world.s(key::Teamd2Name), "DAN");
    EXPECT_EQ(world.text("tossTeam1"), "PLAYER 1+");
    EXPECT_EQ(world.text("tossTeam2"), "PLAYER 2+DAN");
}

TEST_F(MainMenuTest, TwoPressesWithinHalfASecondDoTheWorkTwice) {
    run(toMatch + "tap singleMatchClick\nwait 0.2\ntap singleMatchClick\nwait 0.3");
    EXPECT_EQ(clicks(), 3u);
    EXPECT_EQ(world.i(key::match), 1);
    // The second step chooses singles again after the first one has.
    run("store int match 9\nwait 0.2");
    EXPECT_EQ(world.i(key::match), 1);
}

struct PageOk {
    const char* name;
    std::string before;  // the script that brings the page's OK up
    const char* button;
    const char* next;  // the page it leads to
};

class OkTappedTwice : public MainMenuTest, public ::testing::WithParamInterface<PageOk> {};

// Two taps in one frame and a third while the step waits start one step: the page is left once.
TEST_P(OkTappedTwice, LeavesThePageOnce) {
    const PageOk& c = GetParam();
    run(c.before);
    std::size_t before = menu().stepCount(), clicksBefore = clicks();
    run(std::string("tap ") + c.button + "\ntap " + c.button + "\nframes 1");
    EXPECT_EQ(menu().stepCount(), before + 1);
    run(std::string("wait 0.2\ntap ") + c.button + "\nframes 1");
    EXPECT_EQ(menu().stepCount(), before + 1);
    EXPECT_EQ(clicks(), clicksBefore + 3);
    run("wait 0.5");
    if (std::string(c.next) == "GamePlay") {
        EXPECT_EQ(loads.count("GamePlay"), 1);
    } else {
        EXPECT_EQ(shownPages(), Pages{c.next});
        // Once its step is done the OK works again.
        run("key back\nwait 1.1");
        run(std::string("tap ") + c.button + "\nwait 0.5");
        EXPECT_EQ(shownPages(), Pages{c.next});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OkTappedTwice,
    ::testing::Values(PageOk{"Ready", "", "OnReadyClick", "matchScreen"},
                      PageOk{"Match", toMatch + press("singleMatchClick"), "matchOkBtn", "tossScreen"},
                      PageOk{"Partners",
                             doublesToPartners + "type editTextd1 cat\ntype editTextd2 dan\nframes 1\n",
                             "doublePlayerOkBtn", "firstTeamPosition"},
                      PageOk{"FirstPosition", doublesToFirstPosition + press("team1PositionLeftClick"),
                             "team1PositionOkbtn", "secondTeamPosition"},
                      PageOk{"SecondPosition", doublesToSecondPosition + press("team2PositionLeftClick"),
                             "team2PositionOkbtn", "tossScreen"},
                      PageOk{"Toss", singlesToToss + press("Team1TossClick"), "tossOkBtn", "choice1Screen"},
                      PageOk{"Choice1", singlesToToss + tossToChoice1 + press("choice1ServeClick"),
                             "choice1OkBtn", "choice2Screen"},
                      PageOk{"Choice2",
                             singlesToToss + tossToChoice1 + choice1ToChoice2 + press("choice2ReceiverClick"),
                             "choice2OkBtn", "GamePlay"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnknownValue {
    const char* name;
    std::string script;
    std::vector<std::string> pages;  // shown at the end
    std::vector<std::string> as;     // elements whose text is still as the scene lays it out
    std::vector<std::string> shown;  // elements still shown
};

class SetupUnknownValue : public MainMenuTest, public ::testing::WithParamInterface<UnknownValue> {};

// A key that holds a value no setup writes (here the ends of 64 bits) leaves the elements
// that it decides as they are.
TEST_P(SetupUnknownValue, LeavesItsElementsAsTheyAre) {
    const UnknownValue& c = GetParam();
    std::map<std::string, std::string> laidOut;
    for (auto& e : c.as) laidOut[e] = world.text(e);
    run(c.script);
    EXPECT_EQ(shownPages(), c.pages);
    for (auto& e : c.as) EXPECT_EQ(world.text(e), laidOut[e]) << e;
    for (auto& e : c.shown) EXPECT_TRUE(world.el(e).shown()) << e;
    EXPECT_FALSE(world.store.has(key::serve));
}

const std::string most = std::to_string(std::numeric_limits<std::int64_t>::max());
const std::string least = std::to_string(std::numeric_limits<std::int64_t>::min());

INSTANTIATE_TEST_SUITE_P(
    Keys, SetupUnknownValue,
    ::testing::Values(UnknownValue{"MatchTypeAtTheTop",
                                   toMatch + press("singleMatchClick") + "store int match " + most + "\n" +
                                       press("matchOkBtn"),
                                   {"matchScreen"},
                                   {"tossTeam1", "tossTeam2"},
                                   {}},
                      UnknownValue{"MatchTypeAtTheBottom",
                                   toMatch + press("singleMatchClick") + "store int match " + least + "\n" +
                                       press("matchOkBtn"),
                                   {"matchScreen"},
                                   {},
                                   {}},
                      UnknownValue{"TossAtTheTop",
                                   singlesToToss + press("Team1TossClick") + "store int toss " + most + "\n" +
                                       press("tossOkBtn") + press("choice1ServeClick") +
                                       press("choice1OkBtn"),
                                   {"choice2Screen"},
                                   {"choice1Screentitle", "choice2Screentitle"},
                                   {}},
                      UnknownValue{"ChoiceAtTheBottom",
                                   singlesToToss + press("Team2TossClick") + press("tossOkBtn") +
                                       press("choice1CourtClick") + "store int choiceSelected " + least +
                                       "\n" + press("choice1OkBtn"),
                                   {"choice2Screen"},
                                   {},
                                   {"choice2ServeClick", "choice2ReceiverClick", "choice2CourtClick"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, ABackPressDuringAnOkLeavesTwoPagesShown) {
    run(toMatch + press("singleMatchClick") + "tap matchOkBtn\nwait 0.2\nkey back\nwait 0.4");
    EXPECT_EQ(shownPages(), (Pages{"nameScreen", "tossScreen"}));
}

TEST_F(MainMenuTest, EveryButtonPlaysTheClickAtThePress) {
    run("tap OnReadyClick");
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(world.s(key::Team1Name), "") << "the work waits for the step";
}

}  // namespace
