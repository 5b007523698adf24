#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/MatchRecord.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/app/scoreboard/ScoreboardFixture.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

using testing_support::MatchSetup;
using testing_support::tapLines;
using testing_support::World;
using testing_support::writeMatch;
namespace key = app::record::key;

namespace {

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// The point history rows that a sequence of points ('1', '2') writes, as the board shows them.
std::pair<std::string, std::string> historyOf(const std::string& points) {
    std::string a, b;
    int scoreA = 0, scoreB = 0;
    for (char c : points) {
        a += c == '1' ? " " + std::to_string(++scoreA) : " -";
        b += c == '2' ? " " + std::to_string(++scoreB) : " -";
    }
    return {a, b};
}

// Opens the scoreboard on a match and plays it through the real buttons, 0.3 s apart.
using scoreboard_testing::Scoreboard;

// ---- The scene ----

TEST_F(Scoreboard, OpensInTheStateTheRestoreExpects) {
    open();
    for (const char* shown : {"NA1", "NA2"}) EXPECT_TRUE(world.visible(shown)) << shown;
    for (const char* hidden :
         {"team1nameLeft", "team1nameRight", "team2nameLeft", "team2nameRight", "resultDisplay",
          "shareScreen", "confirmationScreen", "tossScreen", "tossOkBtn", "shareDetails"})
        EXPECT_FALSE(world.el(hidden).shown()) << hidden;
    for (int k = 1; k <= 7; ++k) {
        // Three sets: rows 1 to 3 and cells 3 to 5 are the ones the restore shows.
        EXPECT_EQ(world.el("set" + std::to_string(k)).shown(), k <= 3) << k;
        EXPECT_EQ(world.el("scoreDisplay" + std::to_string(k)).shown(), k >= 3 && k <= 5) << k;
    }
    EXPECT_EQ(world.text("team1ScoreText"), "0");
    EXPECT_EQ(world.text("team2ScoreText"), "0");
    EXPECT_FALSE(world.el("toss1Image").markDrawn());
    EXPECT_FALSE(world.el("toss2Image").markDrawn());
}

// Everything that is on screen at once sits in its own place: no two texts, buttons or marks
// of the board (or of one pop-up) overlap, and all lie on the 1280 x 720 canvas.
TEST_F(Scoreboard, LayoutHasNoOverlapsOnTheBoardOrInAPopUp) {
    open();
    // Alternates: a singles placeholder stands where doubles show the two names.
    auto alternates = [](const engine::Element* a, const engine::Element* b) {
        auto is = [](const engine::Element* e, const char* n) { return e->name() == n; };
        for (const char* side : {"1", "2"}) {
            std::string na = std::string("NA") + side;
            for (const char* pos : {"nameLeft", "nameRight"}) {
                std::string name = std::string("team") + side + pos;
                if ((is(a, na.c_str()) && is(b, name.c_str())) || (is(b, na.c_str()) && is(a, name.c_str())))
                    return true;
            }
        }
        return false;
    };
    auto ancestor = [](const engine::Element* a, const engine::Element* b) {
        for (auto* up = b->parent(); up; up = up->parent())
            if (up == a) return true;
        return false;
    };
    auto overlap = [](const engine::Rect& r, const engine::Rect& s) {
        return r.x < s.x + s.w && s.x < r.x + r.w && r.y < s.y + s.h && s.y < r.y + r.h;
    };
    std::vector<std::string> layers = {"",
                                       "tossScreen",
                                       "resultDisplay",
                                       "shareScreen",
                                       "confirmationScreen",
                                       "changeEndsBanner",
                                       "timeOutBanner",
                                       "keyHelp",
                                       "soundSettings",
                                       "expediteBar",
                                       "umpirePanel",
                                       "expediteConfirm",
                                       "expediteAsk",
                                       "cardConfirm",
                                       "refereePanel",
                                       "practiceBar",
                                       "towelMark"};
    for (const std::string& layer : layers) {
        std::vector<const engine::Element*> items;
        std::function<void(const engine::Element&)> collect = [&](const engine::Element& e) {
            if (layer.empty() && !e.name().empty() &&
                std::find(layers.begin(), layers.end(), e.name()) != layers.end())
                return;
            if (e.name() == "shareDetails") return;  // an invisible panel: showing it starts a share
            using K = engine::ElementKind;
            if (e.kind() == K::Label || e.kind() == K::Button || e.kind() == K::Image) items.push_back(&e);
            for (auto& c : e.children()) collect(*c);
        };
        collect(layer.empty() ? world.el("GamePlay") : world.el(layer));
        ASSERT_GE(items.size(), 2u) << layer;
        for (std::size_t i = 0; i < items.size(); ++i) {
            engine::Rect r = items[i]->worldRect();
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1280 && r.y + r.h <= 720) << items[i]->name();
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                if (ancestor(items[i], items[j]) || ancestor(items[j], items[i]) ||
                    alternates(items[i], items[j]))
                    continue;
                EXPECT_FALSE(overlap(r, items[j]->worldRect()))
                    << "'" << items[i]->name() << "' and '" << items[j]->name() << "' overlap in layer '"
                    << layer << "'";
            }
        }
    }
}

TEST_F(Scoreboard, PointButtonsAreLargeAndTheResultPanelCoversTheWholeBoard) {
    open();
    for (const char* b : {"team1Add", "team2Add", "team1Minus", "team2Minus"}) {
        EXPECT_GE(world.el(b).worldRect().w, 120) << b;
        EXPECT_GE(world.el(b).worldRect().h, 120) << b;
    }
    for (const char* pop : {"resultDisplay", "confirmationScreen", "tossScreen", "shareScreen"}) {
        EXPECT_EQ(world.el(pop).worldRect(), (engine::Rect{0, 0, 1280, 720})) << pop;
        EXPECT_TRUE(world.el(pop).background().has_value()) << pop << " must catch the taps under it";
    }
}

// The scoreboard's scene file with one element changed, as JSON text.
std::string editedScene(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    std::ifstream in(std::string(KESTRELMARK_SCENES_DIR) + "/GamePlay.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::function<bool(nlohmann::json&)> find = [&](nlohmann::json& e) {
        if (e.value("name", "") == name) {
            edit(e);
            return true;
        }
        if (e.contains("children"))
            for (auto& c : e["children"])
                if (find(c)) return true;
        return false;
    };
    EXPECT_TRUE(find(scene["root"])) << name;
    return scene.dump();
}

TEST(ScoreboardScene, AMalformedScoreCellFailsTheLoadNamingIt) {
    // The cell's score label becomes its only child.
    std::string json = editedScene("scoreDisplay5", [](nlohmann::json& e) { e["children"].erase(0); });
    World world;
    engine::Status loaded = world.runtime->loadSceneFromText("GamePlay", json, "GamePlay.json");
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().message.find("scoreDisplay5"), std::string::npos) << loaded.error().message;
}

TEST(ScoreboardScene, LoadsWithoutAnAdvertComponent) {
    std::string json = editedScene("inter", [](nlohmann::json& e) { e.erase("components"); });
    World world;
    writeMatch(world.store, {});
    ASSERT_TRUE(world.runtime->loadSceneFromText("GamePlay", json, "GamePlay.json").ok());
    // A decided set asks for an advert 2 s later; without the component nothing is asked.
    world.script(repeat("tap team1Add\nwait 0.3\n", 11) + "wait 2.5");
    EXPECT_TRUE(world.el("resultDisplay").shown());
    EXPECT_TRUE(world.log.events("ad").empty());
}

// ---- The restore ----

TEST_F(Scoreboard, RestoresSinglesWithoutDoublesLabelsEvenWithPositions) {
    MatchSetup singles;
    writeMatch(world.store, singles);
    world.store.setInt(key::positionTeam1, 2);
    world.open("GamePlay");
    EXPECT_EQ(world.text("matchDescription"), "SINGLE MATCH");
    EXPECT_TRUE(world.visible("NA1"));
    EXPECT_FALSE(world.visible("team1nameLeft"));
    EXPECT_EQ(world.text("team1Name"), "Ann");
    EXPECT_EQ(world.text("team2Name"), "Bob");
    EXPECT_EQ(world.text("showDateTxt"), "22-12-2026");
    EXPECT_EQ(world.text("description"), "3 Sets of 11 points.");
    EXPECT_EQ(world.text("finalResultScreen"), "3 Sets of 11 points.");
    EXPECT_EQ(world.text("currentSet"), "1st Set.");
}

TEST_F(Scoreboard, RestoresDoublesPositions) {
    MatchSetup doubles;
    doubles.match = 2;
    doubles.position1 = 2;
    doubles.position2 = 1;
    open(doubles);
    EXPECT_EQ(world.text("matchDescription"), "DOUBLE MATCH");
    EXPECT_FALSE(world.visible("NA1"));
    EXPECT_FALSE(world.visible("NA2"));
    EXPECT_EQ(service(), "serve 1 arrow A | Cat Ann | Bob Dan | serveDo 0");
}

TEST_F(Scoreboard, WithoutAFirstServerNoMarkerIsSetAndPointsChangeOnlyTheCounter) {
    MatchSetup noSetup;
    noSetup.match = 2;
    noSetup.originalServe = 0;
    open(noSetup);
    EXPECT_EQ(service(), "serve - arrow  | Ann Cat | Bob Dan | serveDo 0");
    play("12");
    EXPECT_EQ(service(), "serve - arrow  | Ann Cat | Bob Dan | serveDo 0");
    play("1");
    EXPECT_EQ(service(), "serve - arrow  | Ann Cat | Bob Dan | serveDo 1");
}

TEST_F(Scoreboard, ANewSetGivesTheFirstServiceToTheOtherSideOnce) {
    MatchSetup second;
    second.currentSet = 2;
    second.ownA = 1;
    writeMatch(world.store, second);
    world.store.setInt(key::changingSet, 1);
    world.open("GamePlay");
    EXPECT_TRUE(world.el("serveTxtB").shown());
    EXPECT_FALSE(world.el("serveTxtA").shown());
    EXPECT_TRUE(world.el("teamBRightArrow").shown());
    EXPECT_EQ(world.i(key::Originalserve), 2);
    EXPECT_EQ(world.i(key::changingSet), 0);
    // Opened again without a move: the same first server.
    world.open("GamePlay");
    EXPECT_TRUE(world.el("serveTxtB").shown());
    EXPECT_EQ(world.i(key::Originalserve), 2);
}

TEST_F(Scoreboard, RestoresTheSummaryOfTheSetsPlayed) {
    MatchSetup five;
    five.sets = 5;
    five.currentSet = 2;
    five.ownA = 1;
    writeMatch(world.store, five);
    world.store.setString("Set51", "11 : 7");
    world.store.setString("hour51", "00");
    world.store.setString("min51", "14");
    world.store.setString("sec51", "37");
    world.store.setString(app::record::historyKey(1, app::record::Side::One), " 1 2");
    world.store.setString(app::record::historyKey(1, app::record::Side::Two), " - -");
    world.store.setInt(key::timeOutTeam11, 1);
    world.open("GamePlay");

    for (int cell = 1; cell <= 7; ++cell)
        EXPECT_EQ(world.el("scoreDisplay" + std::to_string(cell)).shown(), cell >= 2 && cell <= 6) << cell;
    EXPECT_EQ(world.text("scoreDisplay2.0.0"), "1st");
    EXPECT_EQ(world.text("scoreDisplay2.1"), "11 : 7");
    EXPECT_EQ(world.text("scoreDisplay6.0.0"), "5th");
    EXPECT_EQ(world.text("scoreShare1"), "11 : 7");
    EXPECT_EQ(world.text("TimeDisplaySet1"), "00 : 14 : 37");
    // Sets every match plays show the separators; sets it may never reach stay empty.
    EXPECT_EQ(world.text("TimeDisplaySet2"), " :  : ");
    EXPECT_EQ(world.text("TimeDisplaySet3"), " :  : ");
    EXPECT_EQ(world.text("TimeDisplaySet4"), "");
    EXPECT_EQ(world.text("TimeDisplaySet5"), "");
    EXPECT_EQ(world.text("setOwnTeam1"), "1");
    EXPECT_EQ(world.text("setOwnTeam2"), "0");
    EXPECT_EQ(world.text("currentSet"), "2nd Set.");
    EXPECT_EQ(world.text("description"), "5 Sets of 11 points.");
    EXPECT_EQ(world.text("finalSet1AScore"), " 1 2");
    EXPECT_EQ(world.text("finalSet1BScore"), " - -");
    EXPECT_FALSE(world.el("tOut1Team1").interactable());
    EXPECT_TRUE(world.el("tOut1Team2").interactable());
}

struct DescriptionCase {
    int sets;
    int currentSet;
    const char* description;
    const char* currentSetText;
};

class ScoreboardDescription : public Scoreboard, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(ScoreboardDescription, NamesTheSetCountAndTheSetInPlay) {
    MatchSetup m;
    m.sets = GetParam().sets;
    m.currentSet = GetParam().currentSet;
    open(m);
    EXPECT_EQ(world.text("description"), GetParam().description);
    EXPECT_EQ(world.text("currentSet"), GetParam().currentSetText);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardDescription,
                         ::testing::Values(DescriptionCase{1, 1, "1 Set of 11 points.", "1st Set."},
                                           DescriptionCase{3, 3, "3 Sets of 11 points.", "3rd Set."},
                                           DescriptionCase{5, 2, "5 Sets of 11 points.", "2nd Set."},
                                           DescriptionCase{7, 5, "7 Sets of 11 points.", "5th Set."},
                                           DescriptionCase{7, 0, "7 Sets of 11 points.", ""}),
                         [](const auto& info) {
                             return testing_support::caseName(info.param.sets, "sets in set",
                                                              info.param.currentSet);
                         });

// ---- Points and service ----

TEST_F(Scoreboard, ServiceChangesEveryTwoPointsAndTheServingPairSwaps) {
    MatchSetup doubles;
    doubles.match = 2;
    open(doubles);
    const std::vector<std::pair<char, std::string>> steps = {
        {'1', "serve 1 arrow A | Ann Cat | Bob Dan | serveDo 1"},
        {'2', "serve 2 arrow B | Cat Ann | Bob Dan | serveDo 0"},
        {'1', "serve 2 arrow B | Cat Ann | Bob Dan | serveDo 1"},
        {'1', "serve 1 arrow A | Cat Ann | Dan Bob | serveDo 0"},
        {'2', "serve 1 arrow A | Cat Ann | Dan Bob | serveDo 1"},
        {'2', "serve 2 arrow B | Ann Cat | Dan Bob | serveDo 0"},
        // Taking back walks the same way backwards.
        {'b', "serve 1 arrow A | Cat Ann | Dan Bob | serveDo 1"},
        {'b', "serve 1 arrow A | Cat Ann | Dan Bob | serveDo 0"},
        {'a', "serve 2 arrow B | Cat Ann | Bob Dan | serveDo 1"},
        {'a', "serve 2 arrow B | Cat Ann | Bob Dan | serveDo 0"},
        {'b', "serve 1 arrow A | Ann Cat | Bob Dan | serveDo 1"},
    };
    for (auto& [tap, expected] : steps) {
        play(std::string(1, tap));
        EXPECT_EQ(service(), expected) << "after " << tap << " at " << score();
    }
    EXPECT_EQ(score(), "1:0");
    EXPECT_EQ(world.text("team1ScoreText"), "1");
}

TEST_F(Scoreboard, HistoryGainsOneItemPerPointOnBothRows) {
    MatchSetup one;
    one.sets = 1;
    open(one);
    play("112");
    EXPECT_EQ(world.text("finalSet1AScore"), " 1 2 -");
    EXPECT_EQ(world.text("finalSet1BScore"), " - - 1");
}

TEST_F(Scoreboard, HistoryIsWrittenToTheRowOfTheSetInPlay) {
    MatchSetup third;
    third.sets = 7;
    third.currentSet = 3;
    open(third);
    play("21");
    EXPECT_EQ(world.text("finalSet3AScore"), " - 1");
    EXPECT_EQ(world.text("finalSet3BScore"), " 1 -");
    EXPECT_EQ(world.text("finalSet1AScore"), "");
}

TEST_F(Scoreboard, MinusButtonsFollowTheirSidesScore) {
    open();
    world.script("frames 1");
    EXPECT_FALSE(world.el("team1Minus").interactable());
    EXPECT_FALSE(world.el("team2Minus").interactable());
    play("1");
    world.script("frames 1");
    EXPECT_TRUE(world.el("team1Minus").interactable());
    EXPECT_FALSE(world.el("team2Minus").interactable());
}

// ---- Set and match decision ----

struct SetEndCase {
    const char* name;
    int sets;
    int ownA;
    int ownB;
    std::string points;
    const char* message;
    bool matchDecided;
    const char* record;
};

class ScoreboardSetEnd : public Scoreboard, public ::testing::WithParamInterface<SetEndCase> {};

TEST_P(ScoreboardSetEnd, ShowsTheMessageOfTheMatchRuleAndRecordsTheSet) {
    const SetEndCase& c = GetParam();
    const MatchSetup m = openInSet(c.sets, c.ownA, c.ownB);
    play(c.points.substr(0, c.points.size() - 1));
    EXPECT_FALSE(world.el("resultDisplay").shown()) << "decided before the last point";
    play(c.points.substr(c.points.size() - 1));
    world.script("frames 1");
    EXPECT_TRUE(world.visible("resultDisplay"));
    EXPECT_EQ(world.text("resultDisplay.0.0"), c.message);
    EXPECT_EQ(gm().own(), c.matchDecided);
    EXPECT_TRUE(gm().timeBool());
    EXPECT_FALSE(gm().differenceOfTwo());

    world.script("wait 0.3");
    int n = c.sets, k = n == 1 ? 1 : m.currentSet;
    EXPECT_EQ(world.s(app::record::setScoreKey(n, k)), c.record);
    bool sideOneWon = std::string(c.message).rfind("Ann", 0) == 0;
    EXPECT_EQ(world.i(key::ownTeamA), c.ownA + (sideOneWon ? 1 : 0));
    EXPECT_EQ(world.i(key::ownTeamB), c.ownB + (sideOneWon ? 0 : 1));
}

const std::string nineAll = repeat("12", 9);
const std::string tenAll = repeat("12", 10);
const std::string twentyAll = repeat("12", 20);

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreboardSetEnd,
    ::testing::Values(
        SetEndCase{"Regular", 3, 0, 0, nineAll + "11", "Ann has own the set.", false, "11 : 9"},
        SetEndCase{"RegularSideTwo", 3, 0, 0, nineAll + "22", "Bob has own the set.", false, "9 : 11"},
        SetEndCase{"RegularWinsTheMatch", 3, 1, 0, "22222" + repeat("1", 11), "Ann has own the match.", true,
                   "11 : 5"},
        SetEndCase{"LeadOfTwoInDeuce", 3, 0, 0, tenAll + "11", "Ann has own the set.", false, "12 : 10"},
        SetEndCase{"DeuceTurnedBySideTwo", 3, 0, 0, tenAll + "1222", "Bob has own the set.", false,
                   "11 : 13"},
        SetEndCase{"Cap", 3, 0, 0, twentyAll + "1", "Ann team has own the set.", false, "21 : 20"},
        SetEndCase{"CapWinsTheMatch", 3, 1, 0, twentyAll + "1", "Ann team has own the match.", true,
                   "21 : 20"},
        SetEndCase{"CapSideTwoWinsTheMatch", 3, 0, 1, twentyAll + "2", "Bob team has own the match.", true,
                   "20 : 21"},
        SetEndCase{"OneSetMatch", 1, 0, 0, repeat("1", 11), "Ann has own the match.", true, "11 : 0"},
        SetEndCase{"OneSetMatchAtTheCap", 1, 0, 0, twentyAll + "2", "Bob team has own the match.", true,
                   "20 : 21"},
        SetEndCase{"FiveSetsSecondWin", 5, 1, 1, repeat("1", 11), "Ann has own the set.", false, "11 : 0"},
        SetEndCase{"FiveSetsThirdWin", 5, 2, 1, repeat("1", 11), "Ann has own the match.", true, "11 : 0"},
        SetEndCase{"SevenSetsThirdWin", 7, 3, 2, repeat("2", 11), "Bob has own the set.", false, "0 : 11"},
        SetEndCase{"SevenSetsFourthWin", 7, 2, 3, repeat("2", 11), "Bob has own the match.", true, "0 : 11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scoreboard, ElevenTenStartsTheDeuceStageWithoutEndingTheSet) {
    open();
    play(tenAll + "1");
    world.script("frames 5");
    EXPECT_TRUE(gm().differenceOfTwo());
    EXPECT_FALSE(world.el("resultDisplay").shown());
}

struct DeuceServiceCase {
    const char* name;
    int match;
    int firstServer;
};

class ScoreboardDeuceService : public Scoreboard, public ::testing::WithParamInterface<DeuceServiceCase> {
protected:
    void open() {
        MatchSetup m;
        m.match = GetParam().match;
        m.originalServe = GetParam().firstServer;
        Scoreboard::open(m);
    }

    // The board of a fresh set whose points were played to this score without take-backs.
    std::string playedForward(std::int64_t a, std::int64_t b) {
        World forward;
        MatchSetup m;
        m.match = GetParam().match;
        m.originalServe = GetParam().firstServer;
        writeMatch(forward.store, m);
        forward.open("GamePlay");
        std::int64_t level = std::min(a, b);
        playOn(forward, repeat("12", static_cast<int>(level)) + (a > b ? "1" : b > a ? "2" : ""));
        return serviceOn(forward);
    }
};

// From 10 : 10 the service changes hands after every point, with the markers, the right
// arrows and, in doubles, the players' places: all four players serve in turn.
TEST_P(ScoreboardDeuceService, EveryPointHandsTheServiceOver) {
    open();
    play(tenAll);
    const bool doubles = GetParam().match == 2;
    const bool firstIsOne = GetParam().firstServer == 1;
    // Side 1 lines up Ann left of Cat, side 2 Bob left of Dan. In singles the hidden place
    // labels start empty, and a change of places writes the side's name into both (there is
    // no partner name to swap with).
    auto expected = [&](bool firstServes, bool firstMoved, bool otherMoved) {
        bool oneMoved = firstIsOne ? firstMoved : otherMoved, twoMoved = firstIsOne ? otherMoved : firstMoved;
        std::string server = firstServes == firstIsOne ? "1" : "2";
        std::string one = doubles ? (oneMoved ? "Cat Ann" : "Ann Cat") : (oneMoved ? "Ann Ann" : " ");
        std::string two = doubles ? (twoMoved ? "Dan Bob" : "Bob Dan") : (twoMoved ? "Bob Bob" : " ");
        return "serve " + server + " arrow " + (server == "1" ? "A" : "B") + " | " + one + " | " + two +
               " | serveDo 0";
    };
    // By 10 : 10 the service has changed hands ten times and the players of each side have
    // moved five times; from there each change moves the side that has just served.
    const std::vector<std::pair<char, std::string>> steps = {
        {' ', expected(true, true, true)},    // 10 : 10
        {'1', expected(false, false, true)},  // 11 : 10
        {'2', expected(true, false, false)},  // 11 : 11
        {'1', expected(false, true, false)},  // 12 : 11
        {'2', expected(true, true, true)},    // 12 : 12
    };
    for (auto& [tap, board] : steps) {
        if (tap != ' ') play(std::string(1, tap));
        EXPECT_EQ(service(), board) << "at " << score();
    }
    EXPECT_TRUE(gm().differenceOfTwo());
}

// Around 10 : 10, after each point and each take-back the board shows the service of its
// score, and the deuce stage is on exactly while both sides have 10 points or more.
TEST_P(ScoreboardDeuceService, TakeBacksShowTheServiceOfTheScore) {
    open();
    play(tenAll + "121");
    ASSERT_EQ(score(), "12:11");
    EXPECT_EQ(service(), playedForward(12, 11));
    for (char tap : std::string("abab21")) {
        play(std::string(1, tap));
        EXPECT_EQ(service(), playedForward(world.i(key::TeamAScore), world.i(key::TeamBScore)))
            << "at " << score();
        EXPECT_EQ(gm().differenceOfTwo(), world.i(key::TeamAScore) >= 10 && world.i(key::TeamBScore) >= 10)
            << score();
    }
    EXPECT_EQ(score(), "11:10");
}

INSTANTIATE_TEST_SUITE_P(Matches, ScoreboardDeuceService,
                         ::testing::Values(DeuceServiceCase{"SinglesSideOneFirst", 1, 1},
                                           DeuceServiceCase{"SinglesSideTwoFirst", 1, 2},
                                           DeuceServiceCase{"DoublesSideOneFirst", 2, 1},
                                           DeuceServiceCase{"DoublesSideTwoFirst", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeuceTakeBackCase {
    std::string taps;  // after 11 : 10
    const char* score;
    const char* message;  // empty: the set goes on
    bool deuce;
};

class ScoreboardDeuceTakeBack : public Scoreboard, public ::testing::WithParamInterface<DeuceTakeBackCase> {};

TEST_P(ScoreboardDeuceTakeBack, EndTheSetOrNotByTheScoreTheyLeave) {
    open();
    play(tenAll + "1" + GetParam().taps);
    world.script("frames 3");
    EXPECT_EQ(score(), GetParam().score);
    EXPECT_EQ(world.el("resultDisplay").shown(), *GetParam().message != 0);
    EXPECT_EQ(world.text("resultDisplay.0.0"), GetParam().message);
    EXPECT_EQ(gm().differenceOfTwo(), GetParam().deuce);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardDeuceTakeBack,
                         ::testing::Values(DeuceTakeBackCase{"b", "11:9", "Ann has own the set.", false},
                                           DeuceTakeBackCase{"a", "10:10", "", true},
                                           DeuceTakeBackCase{"aa", "9:10", "", false}),
                         [](const auto& info) { return testing_support::caseName("taps", info.param.taps); });

// Whatever points and take-backs led to a score, the board ends the set exactly when a side
// has 11 and a lead of two: a set that went through 11 : 10 or 11 : 11 and was taken back
// ends at no other score.
struct TakenBackCase {
    const char* what;
    std::string taps;
    const char* score;
    const char* message;  // empty: the set goes on
};
void PrintTo(const TakenBackCase& c, std::ostream* os) { *os << c.what; }

class ScoreboardAfterTakeBacks : public Scoreboard, public ::testing::WithParamInterface<TakenBackCase> {};

TEST_P(ScoreboardAfterTakeBacks, EndsTheSetOnlyAtAScoreThatEndsIt) {
    open();
    play(GetParam().taps);
    world.script("frames 3\nwait 0.4");
    EXPECT_EQ(score(), GetParam().score);
    EXPECT_EQ(world.visible("resultDisplay"), *GetParam().message != 0);
    EXPECT_EQ(world.text("resultDisplay.0.0"), GetParam().message);
    const bool ended = *GetParam().message != 0;
    EXPECT_EQ(world.s("Set31").empty(), !ended) << "the set is recorded only when it ended";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreboardAfterTakeBacks,
    ::testing::Values(TakenBackCase{"eleven all taken back to nil, then two to nil",
                                    repeat("12", 11) + repeat("ab", 11) + "11", "2:0", ""},
                      TakenBackCase{"eleven to ten taken back to ten to eight", tenAll + "1abb", "10:8", ""},
                      TakenBackCase{"eight to ten", tenAll + "aa", "8:10", ""},
                      TakenBackCase{"eleven to ten, side two's point taken back", tenAll + "1b", "11:9",
                                    "Ann has own the set."},
                      TakenBackCase{"twelve all taken back to ten to twelve", repeat("12", 12) + "aa",
                                    "10:12", "Bob has own the set."}),
    [](const auto& info) { return testing_support::caseName(info.param.what); });

// Take-backs in the deuce stage can bring the count to 11 : 9, where the point check ends the
// set: it is counted once, and the frames after it decide nothing more.
TEST_F(Scoreboard, ASetThePointCheckEndsInTheDeuceStageIsCountedOnce) {
    open();
    play(tenAll + "1ab1");
    world.script("wait 0.5");
    EXPECT_EQ(score(), "11:9");
    EXPECT_EQ(world.i(key::ownTeamA), 1);
    EXPECT_EQ(world.s("Set31"), "11 : 9");
    EXPECT_FALSE(gm().differenceOfTwo());
}

TEST_F(Scoreboard, NoSetEndsUnlessASetIsPlayedToEleven) {
    open();
    world.store.setInt(key::noOfPoints, 15);
    play(repeat("1", 11) + tenAll + "1111");
    world.script("frames 2");
    EXPECT_FALSE(world.el("resultDisplay").shown());
    EXPECT_FALSE(gm().differenceOfTwo());
}

TEST_F(Scoreboard, APointButtonCannotBeTappedWhileTheResultPanelIsShown) {
    open();
    play(repeat("1", 11));
    ASSERT_TRUE(world.visible("resultDisplay"));
    for (const char* b : {"team1Add", "team2Add", "team1Minus", "team2Minus", "tOut1Team1", "mainMenuBtn"}) {
        std::size_t before = world.errors().size();
        world.script(std::string("tap ") + b + "\nwait 0.3");
        ASSERT_EQ(world.errors().size(), before + 1) << b;
        EXPECT_NE(world.errors().back()["error"].get<std::string>().find("covered"), std::string::npos);
    }
    EXPECT_EQ(score(), "11:0");
}

// ---- Set records ----

struct CellCase {
    int sets;
    int set;
    int cell;
};

class ScoreboardCells : public Scoreboard, public ::testing::WithParamInterface<CellCase> {};

TEST_P(ScoreboardCells, EachSetOfEachMatchLengthHasItsOwnCellAndKeys) {
    auto [n, k, cell] = GetParam();
    MatchSetup m;
    m.sets = n;
    m.currentSet = k;
    open(m);
    static const char* const ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};
    EXPECT_EQ(world.text("scoreDisplay" + std::to_string(cell) + ".0.0"), ordinals[k - 1]);
    play(repeat("1", 11));
    world.script("wait 0.3");
    EXPECT_EQ(world.text("scoreDisplay" + std::to_string(cell) + ".1"), "11 : 0");
    EXPECT_EQ(world.s(app::record::setScoreKey(n, k)), "11 : 0");
    EXPECT_EQ(world.text("scoreShare" + std::to_string(k)), "11 : 0");
    EXPECT_EQ(world.s(app::record::hourKey(n, k)), "00");
    EXPECT_EQ(world.s(app::record::minKey(n, k)), "00");
    EXPECT_EQ(world.s(app::record::secKey(n, k)), "03");
    EXPECT_EQ(world.text("TimeDisplaySet" + std::to_string(k)), "00 : 00 : 03");
    EXPECT_EQ(world.text("setOwnTeam1"), "1");
    EXPECT_EQ(world.text("setOwnTeam2"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    AllSixteen, ScoreboardCells,
    ::testing::Values(CellCase{1, 1, 4}, CellCase{3, 1, 3}, CellCase{3, 2, 4}, CellCase{3, 3, 5},
                      CellCase{5, 1, 2}, CellCase{5, 2, 3}, CellCase{5, 3, 4}, CellCase{5, 4, 5},
                      CellCase{5, 5, 6}, CellCase{7, 1, 1}, CellCase{7, 2, 2}, CellCase{7, 3, 3},
                      CellCase{7, 4, 4}, CellCase{7, 5, 5}, CellCase{7, 6, 6}, CellCase{7, 7, 7}),
    [](const auto& info) { return testing_support::caseName(info.param.sets, "sets set", info.param.set); });

TEST_F(Scoreboard, TheRecordKeepsTheClockOfTheDecision) {
    open();
    world.script("wait 62");
    play(repeat("2", 11));  // decided at 65.3 s
    world.script("wait 5");
    EXPECT_EQ(world.text("TimeDisplaySet1"), "00 : 01 : 05");
    EXPECT_EQ(world.text("secLabel"), "05");
}

TEST_F(Scoreboard, EqualScoresAtTheRecordCountTheSetForSideTwo) {
    open();
    play("121212");
    gm().downScoreDisplay();
    world.script("wait 0.3");
    EXPECT_EQ(world.s("Set31"), "3 : 3");
    EXPECT_EQ(world.i(key::ownTeamB), 1);
    EXPECT_EQ(world.text("setOwnTeam2"), "1");
}

TEST_F(Scoreboard, ASetNumberOutsideTheMatchWritesNoRecordButStillCounts) {
    MatchSetup m;
    m.currentSet = 4;
    open(m);
    play("1");
    gm().downScoreDisplay();
    world.script("wait 0.3");
    for (const auto& k : app::record::allKeys()) {
        if (k.rfind("Set3", 0) == 0 || k.rfind("hour", 0) == 0) {
            EXPECT_EQ(world.s(k), "") << k;
        }
    }
    EXPECT_EQ(world.i(key::ownTeamA), 1);
    EXPECT_EQ(world.text("description"), "3 Sets of 11 points.");
}

// ---- Next set and end of match ----

TEST_F(Scoreboard, MovesToTheNextSetsWithTheFirstServerAlternating) {
    open();
    play(repeat("1", 11));
    world.script("tap resultOKBtn\nwait 0.3");
    ASSERT_EQ(world.runtime->scene()->name(), "GamePlay");
    EXPECT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_EQ(score(), "0:0");
    EXPECT_EQ(world.i(key::serveDo), 0);
    EXPECT_EQ(world.i(key::changingSet), 0);
    EXPECT_EQ(world.i(key::Originalserve), 2);
    EXPECT_TRUE(world.el("serveTxtB").shown());
    EXPECT_FALSE(world.el("resultDisplay").shown());
    EXPECT_FALSE(gm().timeBool());
    EXPECT_EQ(world.text("currentSet"), "2nd Set.");
    EXPECT_EQ(world.text("scoreDisplay3.1"), "11 : 0");
    EXPECT_EQ(world.text("setOwnTeam1"), "1");
    EXPECT_EQ(world.s("finalSet1ADisplayScore"), historyOf(repeat("1", 11)).first);
    EXPECT_EQ(world.text("finalSet1BScore"), historyOf(repeat("1", 11)).second);
    for (int k = 2; k <= 7; ++k)
        EXPECT_TRUE(world.store.has(app::record::historyKey(k, app::record::Side::Two))) << k;

    play(repeat("2", 11));
    world.script("tap resultOKBtn\nwait 0.3");
    EXPECT_EQ(world.i(key::CurrentSet), 3);
    EXPECT_EQ(world.i(key::Originalserve), 1);
    EXPECT_TRUE(world.el("serveTxtA").shown());
    EXPECT_EQ(world.text("scoreDisplay4.1"), "0 : 11");
    EXPECT_EQ(world.text("currentSet"), "3rd Set.");
}

TEST_F(Scoreboard, TheMoveToASeventhSetIsLikeEveryOther) {
    MatchSetup m;
    m.sets = 7;
    m.currentSet = 6;
    m.ownA = 3;
    m.ownB = 2;
    open(m);
    play(repeat("2", 11));  // an odd count leaves the counter at 1
    ASSERT_EQ(world.i(key::serveDo), 1);
    world.script("tap resultOKBtn\nwait 0.3");
    EXPECT_EQ(world.i(key::CurrentSet), 7);
    EXPECT_EQ(world.i(key::serveDo), 0);
    EXPECT_EQ(world.i(key::Originalserve), 2);
    EXPECT_TRUE(world.el("serveTxtB").shown());
    EXPECT_FALSE(world.el("serveTxtA").shown());
}

struct FinalCase {
    int match;
    int toss;
    int choice;
    const char* kind;
    const char* tossOwnBy;
};

class ScoreboardFinal : public Scoreboard, public ::testing::WithParamInterface<FinalCase> {};

TEST_P(ScoreboardFinal, WritesTheHeaderLinesOfTheFinalResultScreen) {
    MatchSetup m;
    m.sets = 3;
    m.currentSet = 2;
    m.ownB = 1;
    m.match = GetParam().match;
    m.toss = GetParam().toss;
    m.choice = GetParam().choice;
    open(m);
    play(repeat("2", 11));
    world.script("tap resultOKBtn\nwait 0.3");
    EXPECT_TRUE(world.visible("shareScreen"));
    EXPECT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_EQ(score(), "0:11");
    EXPECT_EQ(world.text("matchBetween"), "Ann v/s Bob  0 - 2");
    EXPECT_EQ(world.text("finalResult"), "Bob has own the match.");
    EXPECT_EQ(world.text("setAndDate"), "22-12-2026");
    EXPECT_EQ(world.text("matchSingleOrDouble"), GetParam().kind);
    EXPECT_EQ(world.text("tossOwnBy"), GetParam().tossOwnBy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreboardFinal,
    ::testing::Values(FinalCase{1, 1, 1, "Single Match", "Ann had own the toss and selected to serve."},
                      FinalCase{2, 2, 2, "Double Match", "Bob had own the toss and selected to receive."},
                      FinalCase{1, 1, 3, "Single Match", "Ann had own the toss and selected the court."},
                      FinalCase{0, 0, 1, "", ""}, FinalCase{1, 2, 0, "Single Match", ""}),
    [](const auto& info) {
        const FinalCase& c = info.param;
        return testing_support::caseName("match", c.match, "toss", c.toss, "choice", c.choice);
    });

// ---- Clock and time-outs ----

// The time-out banner's END ends the time-out at once as the end of its count does: the board
// stands as it stands after the whole minute (the buttons unlocked, the side's TIME OUT used, the
// countdowns and the banner gone), with the time-out's sound; a second tap before the step has
// run ends nothing more, and the point buttons score again.
TEST_F(Scoreboard, TheTimeOutsEndEndsItAsTheEndOfItsCountDoes) {
    const std::vector<std::string> board = {
        "team1Add",   "team2Add",        "team1Minus",      "team2Minus",    "tOut1Team1",
        "tOut1Team2", "timeOutTeam1Txt", "timeOutTeam2Txt", "timeOutBanner", "timeOutEnd"};
    auto timeOutSounds = [](World& w) {
        std::size_t n = 0;
        for (auto& e : w.log.events("sound"))
            if (e["clip"] == "timeout") ++n;
        return n;
    };
    World counted;
    writeMatch(counted.store, {});
    counted.open("GamePlay");
    playOn(counted, "1");
    counted.script("tap tOut1Team2\nwait 61");
    const sim::Json afterTheCount = counted.driver->dump(board)["elements"];

    open();
    play("1");
    world.script("tap tOut1Team2\nwait 2");
    ASSERT_TRUE(world.visible("timeOutEnd"));
    world.script("tap timeOutEnd\nwait 0.1\ntap timeOutEnd\nwait 0.3\nframes 1");
    EXPECT_TRUE(world.errors().empty());
    EXPECT_FALSE(gm().TimeOut());
    EXPECT_EQ(world.driver->dump(board)["elements"], afterTheCount);
    EXPECT_EQ(timeOutSounds(world), timeOutSounds(counted)) << "one sound, as at the end of the count";
    EXPECT_EQ(world.i(key::timeOutTeam21), 1) << "the time-out was taken";
    play("2");
    EXPECT_EQ(score(), "1:1");
}

class ScoreboardFrameRate : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(ScoreboardFrameRate, TheSetClockIsExactAfterAnHour) {
    World world(KESTRELMARK_SCENES_DIR, GetParam());
    writeMatch(world.store, {});
    world.open("GamePlay");
    world.script("wait 3725");
    EXPECT_EQ(world.text("hrLabel"), "01");
    EXPECT_EQ(world.text("minLabel"), "02");
    EXPECT_EQ(world.text("secLabel"), "05");
}

TEST_P(ScoreboardFrameRate, ATimeOutEndsInTheFirstFrameWithLessThanASecondLeft) {
    World world(KESTRELMARK_SCENES_DIR, GetParam());
    writeMatch(world.store, {});
    world.open("GamePlay");
    world.script("tap tOut1Team1\nwait 0.3");
    auto* gm = world.el("GamePlay").findComponent<gamePlayManager>();
    ASSERT_TRUE(gm->TimeOut());
    std::int64_t frames = 0;
    const std::int64_t cap = 60'000'000 / GetParam() + 10;
    std::string lastShown;
    while (gm->TimeOut() && frames < cap) {
        lastShown = world.text("timeOutTeam1Txt");
        world.script("frames 1");
        ++frames;
    }
    ASSERT_FALSE(gm->TimeOut());
    // 59 s and the part of one frame after the start.
    EXPECT_GT(frames * GetParam(), 59'000'000);
    EXPECT_LE((frames - 1) * GetParam(), 59'000'000);
    EXPECT_EQ(lastShown, "1");
    EXPECT_EQ(world.text("timeOutTeam1Txt"), "");
}

// A loop that sleeps between frames, as the desktop's does, runs a frame only when the runtime
// says one is due (or a second after the last): the time-out's countdown starts in the frame
// right after its step, and from then on every frame it runs is one in which the clock's label
// or the countdown reaches its next second, and each such second gets its frame.
TEST_F(Scoreboard, ALoopThatSleepsUntilTheNextDueFrameRunsOnlyTheFramesOfNewSeconds) {
    constexpr std::int64_t secondUs = 1'000'000;
    open();
    auto sleepAndRun = [&] {
        const std::int64_t now = world.runtime->nowUs();
        const std::int64_t wake = std::min(world.runtime->nextStepWakeUs(100'000), now + secondUs);
        world.runtime->runFrame(wake - now);
    };
    world.script("tap tOut1Team1");
    for (int i = 0; i < 10 && !gm().TimeOut(); ++i) sleepAndRun();
    ASSERT_TRUE(gm().TimeOut());
    const std::int64_t begun = world.runtime->nowUs();
    sleepAndRun();
    EXPECT_TRUE(gm().timeOutCounting());
    EXPECT_LT(world.runtime->nowUs() - begun, 1'000);
    EXPECT_EQ(world.text("timeOutTeam1Txt"), "59");
    int frames = 0;
    std::int64_t lastSecond = gm().timeUs() / secondUs;
    while (gm().TimeOut() && frames < 200) {
        sleepAndRun();
        ++frames;
        const bool clockSecond = gm().timeUs() % secondUs == 0;
        EXPECT_TRUE(clockSecond || gm().timeOutTimeUs() % secondUs == 0 || !gm().TimeOut())
            << "frame " << frames << " at clock " << gm().timeUs() << " us";
        if (clockSecond) {
            EXPECT_EQ(gm().timeUs() / secondUs, lastSecond + 1);
        }
        lastSecond = gm().timeUs() / secondUs;
    }
    ASSERT_FALSE(gm().TimeOut());
    // The clock's second and the countdown's fall apart: two frames a second at most.
    EXPECT_LE(frames, 2 * 60 + 1);
    for (int second = 1; second <= 5; ++second) {
        const std::string shown = world.text("secLabel");
        sleepAndRun();
        EXPECT_EQ(gm().timeUs() % secondUs, 0);
        EXPECT_NE(world.text("secLabel"), shown);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, ScoreboardFrameRate, ::testing::Values(10'000, 16'667, 33'333),
                         [](const auto& info) {
                             return testing_support::caseName("every", info.param, "us");
                         });

TEST_F(Scoreboard, ATimeOutLocksTheSixButtonsAndReleasesTheOtherSidesOnly) {
    open();
    play("12");
    const std::vector<std::string> six = {"tOut1Team1", "tOut1Team2", "team1Add",
                                          "team2Add",   "team1Minus", "team2Minus"};
    world.script("tap tOut1Team2\nwait 0.3\nframes 1");
    EXPECT_TRUE(gm().TimeOut());
    EXPECT_TRUE(gm().team2());
    EXPECT_EQ(world.i(key::timeOutTeam21), 1);
    for (auto& b : six) EXPECT_FALSE(world.el(b).interactable()) << b;
    world.script("wait 1");
    EXPECT_EQ(world.text("timeOutTeam2Txt"), "58");
    EXPECT_EQ(world.text("timeOutTeam1Txt"), "");
    EXPECT_EQ(world.text("secLabel"), "01");  // the set clock runs on
    std::size_t before = world.errors().size();
    world.script("tap team1Add\nwait 0.3");
    EXPECT_EQ(world.errors().size(), before + 1);
    EXPECT_EQ(score(), "1:1");

    world.script("wait 58.5");
    EXPECT_FALSE(gm().TimeOut());
    EXPECT_EQ(countSounds("timeout"), 1u);
    EXPECT_EQ(world.text("timeOutTeam2Txt"), "");
    EXPECT_TRUE(world.el("tOut1Team1").interactable());
    EXPECT_FALSE(world.el("tOut1Team2").interactable());
    for (const char* b : {"team1Add", "team2Add", "team1Minus", "team2Minus"})
        EXPECT_TRUE(world.el(b).interactable()) << b;

    // Side 2's button stays locked through the later sets.
    play(repeat("1", 10));
    world.script("tap resultOKBtn\nwait 0.3");
    EXPECT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_TRUE(world.el("tOut1Team1").interactable());
    EXPECT_FALSE(world.el("tOut1Team2").interactable());
}

TEST_F(Scoreboard, AfterATimeOutAMinusButtonStaysLockedForASideWithoutPoints) {
    open();
    play("1");
    world.script("tap tOut1Team1\nwait 0.3\nwait 60");
    EXPECT_TRUE(world.el("team1Minus").interactable());
    EXPECT_FALSE(world.el("team2Minus").interactable());
}

struct TimeOutRaceCase {
    const char* name;
    const char* first;   // the button tapped first
    const char* second;  // the other side's, tapped within the first one's 0.3 s
    int framesApart;
};

class ScoreboardTimeOutRace : public Scoreboard, public ::testing::WithParamInterface<TimeOutRaceCase> {};

// Both time-out buttons tapped within 0.3 s (one finger each side, or one bouncing on the line
// between them): the first tap's time-out runs, and only its side's time-out is spent; the
// other side keeps its own for later.
TEST_P(ScoreboardTimeOutRace, OneTimeOutRunsAndOnlyItsSideIsSpent) {
    const TimeOutRaceCase& c = GetParam();
    open();
    const bool firstIsOne = std::string(c.first) == "tOut1Team1";
    world.script(std::string("tap ") + c.first + "\n" +
                 (c.framesApart ? "frames " + std::to_string(c.framesApart) + "\n" : "") + "tap " + c.second +
                 "\nwait 0.3\nwait 1");
    ASSERT_TRUE(world.errors().empty()) << world.errors().front().dump();
    EXPECT_EQ(world.i(key::timeOutTeam11), firstIsOne ? 1 : 0);
    EXPECT_EQ(world.i(key::timeOutTeam21), firstIsOne ? 0 : 1);
    EXPECT_EQ(gm().team1(), firstIsOne);
    EXPECT_EQ(gm().team2(), !firstIsOne);
    EXPECT_NE(world.text(firstIsOne ? "timeOutTeam1Txt" : "timeOutTeam2Txt"), "") << "its countdown shows";
    EXPECT_EQ(world.text(firstIsOne ? "timeOutTeam2Txt" : "timeOutTeam1Txt"), "");
    world.script("wait 59");
    EXPECT_FALSE(gm().TimeOut());
    EXPECT_EQ(countSounds("timeout"), 1u);
    EXPECT_FALSE(world.el(c.first).interactable());
    EXPECT_TRUE(world.el(c.second).interactable()) << "the other side still has its time-out";
    EXPECT_EQ(world.text("timeOutTeam1Txt"), "");
    EXPECT_EQ(world.text("timeOutTeam2Txt"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ScoreboardTimeOutRace,
    ::testing::Values(TimeOutRaceCase{"OneFrame", "tOut1Team1", "tOut1Team2", 0},
                      TimeOutRaceCase{"OneFrameSideTwoFirst", "tOut1Team2", "tOut1Team1", 0},
                      TimeOutRaceCase{"TenFramesApart", "tOut1Team1", "tOut1Team2", 10},
                      TimeOutRaceCase{"TheLastFrameOfTheWait", "tOut1Team2", "tOut1Team1", 29}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Mended faults ----

struct LateTapCase {
    const char* name;
    std::string before;  // points played first
    std::string taps;    // the deciding tap and the late one, as script lines
    const char* record;
};

class ScoreboardLateTap : public Scoreboard, public ::testing::WithParamInterface<LateTapCase> {
protected:
    World reference;
};

TEST_P(ScoreboardLateTap, APointStepAfterTheDecisionChangesNothing) {
    const LateTapCase& c = GetParam();
    MatchSetup doubles;
    doubles.match = 2;
    open(doubles);
    play(c.before);
    world.script(c.taps + "\nwait 1");

    // The same match without the late tap.
    World& plain = reference;
    writeMatch(plain.store, doubles);
    plain.open("GamePlay");
    std::string lines;
    for (char side : c.before + c.taps.substr(8, 1))
        lines += std::string("tap team") + side + "Add\nwait 0.3\n";
    plain.script(lines + "wait 1");

    EXPECT_EQ(world.s("Set31"), c.record);
    EXPECT_EQ(plain.s("Set31"), c.record);
    for (const char* k : {key::TeamAScore, key::TeamBScore, key::serveDo, key::ownTeamA, key::ownTeamB})
        EXPECT_EQ(world.i(k), plain.i(k)) << k;
    for (const char* e : {"finalSet1AScore", "finalSet1BScore", "team1ScoreText", "team2ScoreText",
                          "team1nameLeft", "team2nameLeft", "resultDisplay.0.0"})
        EXPECT_EQ(world.text(e), plain.text(e)) << e;
    for (const char* e : {"serveTxtA", "serveTxtB", "teamARightArrow", "teamBRightArrow"})
        EXPECT_EQ(world.el(e).shown(), plain.el(e).shown()) << e;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreboardLateTap,
    ::testing::Values(
        LateTapCase{"RegularThenAdd", nineAll + "1", "tap team1Add\nframes 1\ntap team1Add\nwait 0.3",
                    "11 : 9"},
        LateTapCase{"RegularThenTakeBack", nineAll + "1", "tap team1Add\nframes 1\ntap team1Minus\nwait 0.3",
                    "11 : 9"},
        LateTapCase{"RegularThenOtherSide", nineAll + "1", "tap team1Add\nframes 1\ntap team2Add\nwait 0.3",
                    "11 : 9"},
        LateTapCase{"DeuceThenAdd", tenAll + "1", "tap team1Add\nframes 1\ntap team1Add\nwait 0.3",
                    "12 : 10"},
        LateTapCase{"DeuceSameFrame", tenAll + "1", "tap team1Add\ntap team1Add\nwait 0.3", "12 : 10"},
        LateTapCase{"CapSameFrame", twentyAll, "tap team2Add\ntap team2Minus\nwait 0.3", "20 : 21"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scoreboard, APointCountNeverGoesBelowZero) {
    open();
    play("1");
    world.script("frames 1\ntap team1Minus\ntap team1Minus\nwait 0.3\nframes 1");
    EXPECT_EQ(score(), "0:0");
    EXPECT_EQ(world.text("team1ScoreText"), "0");
    EXPECT_EQ(world.i(key::serveDo), 0);
    EXPECT_TRUE(world.el("serveTxtA").shown());
}

struct TakeBackCase {
    std::string taps;
    const char* rowA;
    const char* rowB;
};

class ScoreboardTakeBack : public Scoreboard, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(ScoreboardTakeBack, RemovesThePointFromTheHistoryOnlyWhileItIsTheLast) {
    open();
    play(GetParam().taps);
    EXPECT_EQ(world.text("finalSet1AScore"), GetParam().rowA);
    EXPECT_EQ(world.text("finalSet1BScore"), GetParam().rowB);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardTakeBack,
                         ::testing::Values(TakeBackCase{"1a", "", ""}, TakeBackCase{"11aa", "", ""},
                                           TakeBackCase{"12b", " 1", " -"},
                                           TakeBackCase{"112b", " 1 2", " - -"},
                                           // The last point is the other side's: the history stays.
                                           TakeBackCase{"12a", " 1 -", " - 1"},
                                           TakeBackCase{"121a", " 1 -", " - 1"},
                                           TakeBackCase{"1212ab", " 1 - 2", " - 1 -"}),
                         [](const auto& info) { return testing_support::caseName("taps", info.param.taps); });

struct ConfirmationClockCase {
    const char* name;
    int sets;
    std::string before;
    const char* menuButton;
    bool runsAfterNo;
};

class ScoreboardConfirmationClock : public Scoreboard,
                                    public ::testing::WithParamInterface<ConfirmationClockCase> {};

TEST_P(ScoreboardConfirmationClock, NoRestartsTheClockOnlyIfItRanBefore) {
    MatchSetup m;
    m.sets = GetParam().sets;
    open(m);
    play(GetParam().before);
    world.script("frames 1");
    if (world.visible("resultDisplay")) world.script("tap resultOKBtn\nwait 0.3");
    world.script(std::string("tap ") + GetParam().menuButton + "\nwait 0.3");
    EXPECT_TRUE(world.visible("confirmationScreen"));
    EXPECT_TRUE(gm().timeBool());
    std::int64_t stopped = gm().timeUs();
    world.script("wait 3");
    EXPECT_EQ(gm().timeUs(), stopped);
    world.script("tap confirmationNoBtn\nwait 0.5\nwait 2");
    EXPECT_FALSE(world.el("confirmationScreen").shown());
    EXPECT_EQ(!gm().timeBool(), GetParam().runsAfterNo);
    EXPECT_EQ(gm().timeUs() > stopped, GetParam().runsAfterNo);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardConfirmationClock,
                         ::testing::Values(ConfirmationClockCase{"SetInPlay", 3, "12", "mainMenuBtn", true},
                                           ConfirmationClockCase{"FinalResultScreen", 1, repeat("1", 11),
                                                                 "mainMenuBtnOnFinal", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scoreboard, TwoPressesOfTheMenuButtonStillRememberTheRunningClock) {
    open();
    world.script("tap mainMenuBtn\nframes 1\ntap mainMenuBtn\nwait 0.3\ntap confirmationNoBtn\nwait 0.5");
    EXPECT_FALSE(gm().timeBool());
}

// ---- The toss pop-up ----

TEST_F(Scoreboard, TheTossPopUpNamesTheSidesAndRecordsTheToss) {
    MatchSetup doubles;
    doubles.match = 2;
    open(doubles);
    world.script("tap rotationDetailsdata\nframes 1");
    EXPECT_TRUE(world.visible("tossScreen"));
    EXPECT_EQ(world.text("tossTeam1"), "Ann+Cat");
    EXPECT_EQ(world.text("tossTeam2"), "Bob+Dan");
    EXPECT_FALSE(world.el("tossOkBtn").shown());
    world.script("tap Team1TossClick\nwait 0.3\nframes 1");
    EXPECT_EQ(world.i(key::toss), 1);
    EXPECT_TRUE(world.el("toss1Image").markDrawn());
    EXPECT_TRUE(world.el("tossOkBtn").shown());
    world.script("tap Team2TossClick\nwait 0.3\nframes 1");
    EXPECT_EQ(world.i(key::toss), 2);
    EXPECT_FALSE(world.el("toss1Image").markDrawn());
    EXPECT_TRUE(world.el("toss2Image").markDrawn());
    EXPECT_TRUE(world.el("tossOkBtn").shown());
    world.script("tap tossOkBtn\nwait 0.3");
    EXPECT_FALSE(world.visible("tossScreen"));
    EXPECT_EQ(countSounds("click"), 3u);
    EXPECT_TRUE(world.errors().empty());
}

struct TossNamesCase {
    int match;
    const char* partner1;
    const char* team1;
    const char* team2;
};

class ScoreboardTossNames : public Scoreboard, public ::testing::WithParamInterface<TossNamesCase> {};

TEST_P(ScoreboardTossNames, FillsTheSideNamesByMatchKind) {
    open();
    world.store.setInt(key::match, GetParam().match);
    world.store.setString(key::Teamd1Name, GetParam().partner1);
    world.store.setString(key::Teamd2Name, "Dan");
    world.el("tossTeam1").setText("untouched");
    world.el("tossTeam2").setText("untouched");
    gm().rotationDetailsdata();
    EXPECT_EQ(world.text("tossTeam1"), GetParam().team1);
    EXPECT_EQ(world.text("tossTeam2"), GetParam().team2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardTossNames,
                         ::testing::Values(TossNamesCase{1, "Cat", "Ann", "Bob"},
                                           TossNamesCase{2, "Cat", "Ann+Cat", "Bob+Dan"},
                                           TossNamesCase{2, "", "Ann+", "Bob+Dan"},
                                           TossNamesCase{0, "Cat", "untouched", "untouched"},
                                           TossNamesCase{3, "Cat", "untouched", "untouched"}),
                         [](const auto& info) {
                             return testing_support::caseName("match", info.param.match, "partner",
                                                              info.param.partner1);
                         });

// ---- Leaving the match, sharing, adverts ----

std::filesystem::path leavingFolder() {
    return std::filesystem::temp_directory_path() / ("kestrelmark-scoreboard-" + std::to_string(::getpid()));
}

// A scenes folder with the scoreboard and a stand-in setup scene to leave to.
std::string scenesWithMainMenu() {
    auto folder = leavingFolder();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(KESTRELMARK_SCENES_DIR) + "/GamePlay.json",
                               folder / "GamePlay.json", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "MainMenu.json") << R"({"root": {"kind": "panel", "name": "MainMenu"}})";
    return folder.string();
}

class ScoreboardLeaving : public Scoreboard {
protected:
    ScoreboardLeaving() : Scoreboard(scenesWithMainMenu()) {}
    ~ScoreboardLeaving() override { std::filesystem::remove_all(leavingFolder()); }
};

TEST_F(ScoreboardLeaving, YesResetsTheRecordAndOpensTheSetupScene) {
    open();
    play("1122");
    world.script("tap mainMenuBtn\nwait 0.3\ntap confirmationYesBtn\nwait 0.4");
    EXPECT_EQ(world.runtime->scene()->name(), "GamePlay");
    world.script("wait 0.1");
    EXPECT_EQ(world.runtime->scene()->name(), "MainMenu");
    std::map<std::string, engine::SettingsStore::Value> expected = {
        {key::Set, std::int64_t{3}}, {key::noOfPoints, std::int64_t{11}}, {key::CurrentSet, std::int64_t{1}}};
    EXPECT_EQ(world.store.entries(), expected);
}

TEST_F(ScoreboardLeaving, TheMenuButtonAsksForAnAdvertTwoSecondsLaterUnlessTheMatchIsLeft) {
    open();
    world.script("ads fill\ntap mainMenuBtn\nwait 1.9");
    EXPECT_EQ(countAds("show"), 0u);
    world.script("wait 0.1");
    EXPECT_EQ(countAds("show"), 1u);
    world.script("ads close\ntap confirmationNoBtn\nwait 0.5");
    EXPECT_FALSE(world.visible("confirmationScreen"));

    open();
    world.script("ads fill\ntap mainMenuBtn\nwait 0.3\ntap confirmationYesBtn\nwait 0.5\nwait 3");
    EXPECT_EQ(world.runtime->scene()->name(), "MainMenu");
    EXPECT_EQ(countAds("show"), 1u);
    EXPECT_TRUE(world.errors().empty());
}

TEST_F(Scoreboard, ADecidedSetAndTheEndOfTheMatchEachAskForAnAdvert) {
    MatchSetup one;
    one.sets = 1;
    open(one);
    world.script("ads fill");
    play(repeat("1", 11));
    world.script("wait 2");
    EXPECT_EQ(countAds("show"), 1u);
    world.script("ads close");
    std::size_t loads = countAds("load");
    world.script("tap resultOKBtn\nwait 0.3\nwait 2");
    // Nothing is loaded by then: the request starts a new load instead.
    EXPECT_EQ(countAds("show"), 1u);
    EXPECT_EQ(countAds("load"), loads + 1);
    EXPECT_TRUE(world.errors().empty());
}

// One confirmation for both ways out: a match in play loses its score, a won one is kept.
TEST_F(Scoreboard, TheLeaveConfirmationSaysWhetherTheMatchIsKept) {
    MatchSetup one;
    one.sets = 1;
    open(one);
    play("12");
    world.script("tap mainMenuBtn\nwait 0.3");
    EXPECT_EQ(world.text("confirmationScreen.0.0"), "Leave this match?");
    EXPECT_EQ(world.text("confirmationScreen.0.1"), "Its score will be lost.");
    world.script("tap confirmationNoBtn\nwait 0.5");
    play(repeat("1", 10));
    world.script("wait 0.3\ntap resultOKBtn\nwait 0.3\ntap mainMenuBtnOnFinal\nwait 0.3");
    ASSERT_TRUE(world.visible("confirmationScreen"));
    EXPECT_EQ(world.text("confirmationScreen.0.0"), "Leave this match?");
    EXPECT_EQ(world.text("confirmationScreen.0.1"), "The match is kept in MATCHES.");
    EXPECT_TRUE(world.errors().empty());
}

TEST_F(Scoreboard, TheFinalScreensButtonsShareOrLeaveThroughTheConfirmation) {
    MatchSetup one;
    one.sets = 1;
    open(one);
    play(repeat("1", 11));
    world.script("tap resultOKBtn\nwait 0.3");
    ASSERT_TRUE(world.visible("shareScreen"));
    world.script("tap mainMenuBtnOnFinal\nwait 0.3");
    EXPECT_TRUE(world.visible("confirmationScreen"));
    world.script("tap confirmationNoBtn\nwait 0.5");
    EXPECT_FALSE(world.visible("confirmationScreen"));
    EXPECT_TRUE(world.visible("shareScreen"));

    world.script("tap shareBtnOnFinal\nwait 0.3");
    EXPECT_TRUE(world.el("shareDetails").shown());
    EXPECT_FALSE(world.el("mainMenuBtnOnFinal").shown());
    EXPECT_FALSE(world.el("shareBtnOnFinal").shown());
    EXPECT_TRUE(world.errors().empty());
}

// ---- Taps that land together ----

struct DoubleTapCase {
    const char* name;
    int sets;
    std::string before;  // the script that brings the button up
    const char* button;
    std::size_t steps;             // what two taps in one frame start
    const char* second = nullptr;  // the second tap's button, when it is another one
};

class ScoreboardDoubleTap : public ScoreboardLeaving, public ::testing::WithParamInterface<DoubleTapCase> {};

// A bouncy click lands twice in one frame, or two fingers on two buttons of one choice: a
// button that moves the match on starts its step once, and the buttons of one choice (the
// confirmation's answers, the pages' buttons, the two time-outs) start the first tap's step
// alone; a point button counts both taps.
TEST_P(ScoreboardDoubleTap, StartsTheStepsOfOneTap) {
    const DoubleTapCase& c = GetParam();
    MatchSetup m;
    m.sets = c.sets;
    open(m);
    world.script(c.before);
    ASSERT_TRUE(world.errors().empty()) << world.errors().front().dump();
    std::size_t clicks = countSounds("click"), before = gm().stepCount();
    world.script(std::string("tap ") + c.button + "\ntap " + (c.second ? c.second : c.button) + "\nframes 1");
    EXPECT_EQ(gm().stepCount(), before + c.steps);
    EXPECT_EQ(countSounds("click"), clicks + 2);
    EXPECT_TRUE(world.errors().empty());
}

const std::string elevenNil = repeat("tap team1Add\nwait 0.3\n", 11) + "frames 1\n";
const std::string finalScreen = elevenNil + "tap resultOKBtn\nwait 0.3\n";
const std::string confirmation = "tap mainMenuBtn\nwait 0.3";

INSTANTIATE_TEST_SUITE_P(
    Buttons, ScoreboardDoubleTap,
    ::testing::Values(
        DoubleTapCase{"ResultOk", 3, elevenNil, "resultOKBtn", 1},
        // The menu button starts its advert step too.
        DoubleTapCase{"MainMenu", 3, "", "mainMenuBtn", 2},
        DoubleTapCase{"MainMenuOnFinal", 1, finalScreen, "mainMenuBtnOnFinal", 2},
        DoubleTapCase{"ShareOnFinal", 1, finalScreen, "shareBtnOnFinal", 1},
        DoubleTapCase{"MainMenuThenShareOnFinal", 1, finalScreen, "mainMenuBtnOnFinal", 2, "shareBtnOnFinal"},
        DoubleTapCase{"ShareThenMainMenuOnFinal", 1, finalScreen, "shareBtnOnFinal", 1, "mainMenuBtnOnFinal"},
        DoubleTapCase{"ConfirmationYes", 3, confirmation, "confirmationYesBtn", 1},
        DoubleTapCase{"ConfirmationNo", 3, confirmation, "confirmationNoBtn", 1},
        DoubleTapCase{"ConfirmationNoThenYes", 3, confirmation, "confirmationNoBtn", 1, "confirmationYesBtn"},
        DoubleTapCase{"ConfirmationYesThenNo", 3, confirmation, "confirmationYesBtn", 1, "confirmationNoBtn"},
        DoubleTapCase{"TossOk", 3,
                      "tap rotationDetailsdata\nframes 1\ntap Team1TossClick\nwait 0.3\nframes 1",
                      "tossOkBtn", 1},
        DoubleTapCase{"PointCountsBoth", 3, "", "team1Add", 2},
        DoubleTapCase{"TimeOut", 3, "", "tOut1Team1", 1},
        DoubleTapCase{"BothTimeOuts", 3, "", "tOut1Team1", 1, "tOut1Team2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit confirmation's answer is the first one tapped, however soon the other follows.
struct AnswerCase {
    const char* name;
    const char* first;
    const char* second;
    double apart;  // seconds, within the first answer's 0.5 s
    bool left;     // whether the match is left
};

class ScoreboardAnswers : public ScoreboardLeaving, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ScoreboardAnswers, TheFirstAnswerDecides) {
    const AnswerCase& c = GetParam();
    open();
    play("12");
    world.script(confirmation + "\ntap " + c.first + "\nwait " + std::to_string(c.apart) + "\ntap " +
                 c.second + "\nwait 0.6\ntap team1Add\nwait 1");
    if (c.left) {
        EXPECT_EQ(world.runtime->scene()->name(), "MainMenu");
        return;
    }
    EXPECT_EQ(world.runtime->scene()->name(), "GamePlay");
    EXPECT_FALSE(world.visible("confirmationScreen"));
    EXPECT_EQ(world.s(key::Team1Name), "Ann");
    EXPECT_EQ(score(), "2:1") << "the match goes on: the point after the answer counts";
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ScoreboardAnswers,
    ::testing::Values(AnswerCase{"NoThenYesAtOnce", "confirmationNoBtn", "confirmationYesBtn", 0.01, false},
                      AnswerCase{"NoThenYesLate", "confirmationNoBtn", "confirmationYesBtn", 0.35, false},
                      AnswerCase{"NoThenYesAtTheLastFrame", "confirmationNoBtn", "confirmationYesBtn", 0.49,
                                 false},
                      AnswerCase{"YesThenNo", "confirmationYesBtn", "confirmationNoBtn", 0.2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A step of the match that waits when yes leaves it (a key, or a finger on the board in the
// moment before the confirmation covered it) would land right after the reset, in the same
// frame: it is dropped with the scene, and the setup scene finds the record as the reset left
// it, with no key added.
struct LeftStepCase {
    const char* name;
    std::string before;  // points played first
    void (gamePlayManager::*handler)();
};

class ScoreboardLeftStep : public ScoreboardLeaving, public ::testing::WithParamInterface<LeftStepCase> {};

TEST_P(ScoreboardLeftStep, IsDroppedWithTheScene) {
    const LeftStepCase& c = GetParam();
    open();
    play(c.before);
    world.script(confirmation + "\ntap confirmationYesBtn\nwait 0.2");
    (gm().*c.handler)();
    world.script("wait 0.3\nframes 2");
    ASSERT_EQ(world.runtime->scene()->name(), "MainMenu");
    std::map<std::string, engine::SettingsStore::Value> reset = {
        {key::Set, std::int64_t{3}}, {key::noOfPoints, std::int64_t{11}}, {key::CurrentSet, std::int64_t{1}}};
    EXPECT_EQ(world.store.entries(), reset);
    EXPECT_TRUE(world.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, ScoreboardLeftStep,
                         ::testing::Values(LeftStepCase{"APoint", "", &gamePlayManager::addTeam1},
                                           LeftStepCase{"ATakeBack", "22", &gamePlayManager::lessTeam2},
                                           LeftStepCase{"ATimeOut", "", &gamePlayManager::timeOut1team2},
                                           LeftStepCase{"TheToss", "", &gamePlayManager::Team1TossClick},
                                           // Its step moves to the next set, and would open the board again.
                                           LeftStepCase{"TheResultsOk", "", &gamePlayManager::resultOKBtn}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scoreboard, TwoTapsOnTheResultsOkMoveToTheNextSetOnce) {
    for (const char* taps : {"tap resultOKBtn\ntap resultOKBtn\nwait 0.3",
                             "tap resultOKBtn\nframes 1\ntap resultOKBtn\nwait 0.3"}) {
        open();
        play(repeat("1", 11));
        world.script(taps);
        ASSERT_TRUE(world.errors().empty()) << world.errors().front().dump();
        EXPECT_EQ(world.i(key::CurrentSet), 2) << taps;
        EXPECT_EQ(world.text("currentSet"), "2nd Set.") << taps;
        EXPECT_EQ(world.i(key::Originalserve), 2) << taps;
        play(repeat("2", 11));
        world.script("wait 0.3");
        EXPECT_EQ(world.s("Set32"), "0 : 11") << taps;
        EXPECT_EQ(world.s("Set33"), "") << taps;
    }
}

// The step that holds its button's latch is dropped with its scene, after the controller
// that owns the latch has gone: nothing of the old scene is touched then.
TEST_F(Scoreboard, AStepWaitingWhenItsSceneGoesIsDroppedCleanly) {
    open();
    world.script("tap mainMenuBtn\nload GamePlay\nframes 1\ntap mainMenuBtn\nwait 0.3");
    EXPECT_TRUE(world.errors().empty());
    EXPECT_TRUE(world.visible("confirmationScreen"));
}

TEST_F(Scoreboard, EveryButtonPlaysTheClickAtTheTap) {
    open();
    const std::vector<std::string> buttons = {"team1Add", "team2Add", "team1Minus", "tOut1Team1",
                                              "mainMenuBtn"};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        world.script("tap " + buttons[i]);
        EXPECT_EQ(countSounds("click"), i + 1) << buttons[i];
        world.script("wait 0.3");
    }
}

// ---- Values at the ends of 64 bits ----

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

struct ExtremeCase {
    const char* name;
    std::string store;  // store lines written before the scene opens
    std::string script;
    const char* key;
    std::int64_t after;  // what the key holds at the end
    const char* element = nullptr;
    const char* text = nullptr;  // and what the element shows
};

class ScoreboardExtremeValues : public Scoreboard, public ::testing::WithParamInterface<ExtremeCase> {};

// A damaged or edited store can hold any 64-bit value: counts saturate instead of
// overflowing (the sanitizer build fails on any undefined behaviour), and values that no
// match has keep leaving their elements as they are.
TEST_P(ScoreboardExtremeValues, CountWithoutOverflow) {
    const ExtremeCase& c = GetParam();
    writeMatch(world.store, {});
    world.script(c.store);
    world.open("GamePlay");
    world.script(c.script);
    EXPECT_EQ(world.i(c.key), c.after);
    if (c.element) {
        EXPECT_EQ(world.text(c.element), c.text);
    }
}

std::string storeInt(const char* key, std::int64_t value) {
    return std::string("store int ") + key + " " + std::to_string(value) + "\n";
}

// Eleven points to side 1, and the set recorded 0.3 s after its decision.
const std::string elevenForOne = tapLines(repeat("1", 11)) + "wait 0.3\n";
const std::string toNextSet = elevenForOne + "tap resultOKBtn\nwait 0.3\n";
const std::string intoDeuce = tapLines(tenAll + "1");

INSTANTIATE_TEST_SUITE_P(
    Keys, ScoreboardExtremeValues,
    ::testing::Values(
        // A score of 11 or more with a lead ends a set played to 11 as the board opens; played
        // to another count no set ends, and the count stops at the top.
        ExtremeCase{"ScoreAtTheTop", storeInt(key::TeamAScore, most) + storeInt(key::noOfPoints, 15),
                    tapLines("1"), key::TeamAScore, most, "team1ScoreText", "9223372036854775807"},
        ExtremeCase{"ScoreAtTheTopEndsTheSet", storeInt(key::TeamAScore, most), tapLines("1"),
                    key::TeamAScore, most, "resultDisplay.0.0", "Ann has own the set."},
        ExtremeCase{"ScoreAtTheBottom", storeInt(key::TeamAScore, least), tapLines("1"), key::TeamAScore,
                    least + 1},
        ExtremeCase{"SideTwoScoreAtTheTop", storeInt(key::TeamBScore, most) + storeInt(key::noOfPoints, 15),
                    tapLines("2"), key::TeamBScore, most},
        // The service counter is the rules' for the score, whatever the store held.
        ExtremeCase{"CounterAtTheTop", storeInt(key::serveDo, most), tapLines("1"), key::serveDo, 1},
        ExtremeCase{"CounterAtTheBottom", storeInt(key::serveDo, least), tapLines("1"), key::serveDo, 1},
        ExtremeCase{"SetsWonAtTheTop", storeInt(key::ownTeamA, most), elevenForOne, key::ownTeamA, most,
                    "setOwnTeam1", "9223372036854775807"},
        ExtremeCase{"SideTwoSetsWonAtTheTop", storeInt(key::ownTeamB, most),
                    tapLines(repeat("2", 11)) + "wait 0.3", key::ownTeamB, most, "setOwnTeam2",
                    "9223372036854775807"},
        ExtremeCase{"SetNumberAtTheTop", storeInt(key::CurrentSet, most), toNextSet, key::CurrentSet, most,
                    "currentSet", "9223372036854775807th Set."},
        // Below 1 the set label is left as the scene has it.
        ExtremeCase{"SetNumberAtTheBottom", storeInt(key::CurrentSet, least), toNextSet, key::CurrentSet,
                    least + 1, "currentSet", ""},
        // No set count the match rule knows: the set is won, not the match.
        ExtremeCase{"SetCountAtTheBottom", storeInt(key::Set, least), elevenForOne, key::Set, least,
                    "resultDisplay.0.0", "Ann has own the set."},
        ExtremeCase{"SetCountAtTheTop", storeInt(key::Set, most), toNextSet, key::CurrentSet, 2},
        // Scores written into a set in the deuce stage: the lead is measured without overflow.
        ExtremeCase{"DeuceAtBothEnds", "",
                    intoDeuce + storeInt(key::TeamAScore, most) + storeInt(key::TeamBScore, least) +
                        tapLines("2") + "wait 0.3",
                    key::TeamBScore, least, "scoreDisplay3.1", "9223372036854775807 : -9223372036854775808"},
        ExtremeCase{
            "DeuceAtBothEndsTheOtherWay", "",
            intoDeuce + storeInt(key::TeamAScore, least) + storeInt(key::TeamBScore, most) + "frames 1\n",
            key::TeamAScore, least, "resultDisplay.0.0", "Bob has own the set."},
        ExtremeCase{"FirstServerUnknown", storeInt(key::Originalserve, most) + storeInt(key::changingSet, 1),
                    tapLines("11"), key::Originalserve, most},
        ExtremeCase{"MatchKindUnknown", storeInt(key::match, least), "", key::match, least,
                    "matchDescription", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A whole match from a script ----

TEST(ScoreboardScript, PlaysABestOfFiveDoublesMatchToTheFinalResultScreen) {
    std::ifstream in(KESTRELMARK_FIXTURES_DIR "/scripts/best-of-five-doubles.txt");
    ASSERT_TRUE(in) << "the script is among the fixtures";
    std::stringstream script;
    script << in.rdbuf();
    World world;
    world.script(script.str());

    for (auto& e : world.errors()) ADD_FAILURE() << e.dump();
    // The messages of the five decisions, as each result panel showed them.
    std::vector<std::string> messages;
    std::vector<sim::Json> dumps;
    for (auto& line : world.log.lines()) {
        if (!line.contains("elements")) continue;
        dumps.push_back(line);
        if (line["elements"].contains("resultDisplay.0.0"))
            messages.push_back(line["elements"]["resultDisplay.0.0"]["text"].get<std::string>());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Ann has own the set.", "Bob has own the set.",
                                                  "Ann team has own the set.", "Bob has own the set.",
                                                  "Ann has own the match."}));
    // During the time-out every button is locked; after it only side 1's time-out stays so.
    // Dumps: three results, the time-out's two, two results, the final screen.
    ASSERT_EQ(dumps.size(), 8u);
    for (auto& [name, state] : dumps[3]["elements"].items())
        EXPECT_FALSE(state["interactable"].get<bool>()) << name;
    auto after = dumps[4]["elements"];
    EXPECT_FALSE(after["tOut1Team1"]["interactable"].get<bool>());
    for (const char* b : {"tOut1Team2", "team1Add", "team2Add", "team1Minus", "team2Minus"})
        EXPECT_TRUE(after[b]["interactable"].get<bool>()) << b;
    EXPECT_EQ(after["timeOutTeam1Txt"]["text"], "");

    ASSERT_EQ(world.runtime->scene()->name(), "GamePlay");
    EXPECT_TRUE(world.visible("shareScreen"));
    EXPECT_EQ(world.text("matchBetween"), "Ann v/s Bob  3 - 2");
    EXPECT_EQ(world.text("finalResult"), "Ann has own the match.");
    EXPECT_EQ(world.text("setAndDate"), "22-12-2026");
    EXPECT_EQ(world.text("matchSingleOrDouble"), "Double Match");
    EXPECT_EQ(world.text("tossOwnBy"), "Ann had own the toss and selected to serve.");
    EXPECT_EQ(world.text("finalResultScreen"), "5 Sets of 11 points.");

    const std::vector<std::string> points = {repeat("12", 9) + "11", repeat("12", 10) + "1222",
                                             repeat("12", 20) + "1", repeat("12", 7) + "2222",
                                             "22222" + repeat("1", 11)};
    const std::vector<std::string> scores = {"11 : 9", "11 : 13", "21 : 20", "7 : 11", "11 : 5"};
    // Each set's clock at its decision: 0.3 s a tap, one frame more for a deuce decision, and
    // the time-out of set 4.
    const std::vector<std::string> durations = {"00 : 00 : 06", "00 : 00 : 07", "00 : 00 : 12",
                                                "00 : 01 : 05", "00 : 00 : 04"};
    for (int k = 1; k <= 5; ++k) {
        std::string n = std::to_string(k);
        EXPECT_TRUE(world.visible("set" + n)) << k;
        EXPECT_EQ(world.text("scoreShare" + n), scores[k - 1]) << k;
        EXPECT_EQ(world.text("scoreDisplay" + std::to_string(k + 1) + ".1"), scores[k - 1]) << k;
        EXPECT_EQ(world.text("TimeDisplaySet" + n), durations[k - 1]) << k;
        auto [a, b] = historyOf(points[k - 1]);
        EXPECT_EQ(world.text("finalSet" + n + "AScore"), a) << k;
        EXPECT_EQ(world.text("finalSet" + n + "BScore"), b) << k;
    }
    EXPECT_EQ(world.text("finalSet5AScore"), " - - - - - 1 2 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(world.text("finalSet5BScore"), " 1 2 3 4 5 - - - - - - - - - - -");
    EXPECT_FALSE(world.visible("set6"));
    EXPECT_EQ(world.text("setOwnTeam1"), "3");
    EXPECT_EQ(world.text("setOwnTeam2"), "2");
    EXPECT_EQ(world.text("currentSet"), "5th Set.");
    EXPECT_EQ(world.i(key::CurrentSet), 5);
}

}  // namespace
