// The result panel's UNDO: a mis-tapped set or match point taken back. The board, the record
// and what lasts beyond them (the archive, the match to resume, the live scores) go back to
// where they stood before the deciding point; OK and UNDO take turns; after OK the finished
// sets stay finished.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/MatchArchive.h"
#include "app/MatchSnapshot.h"
#include "tests/app/scoreboard/ScoreboardFixture.h"
#include "tests/support/CaseNames.h"

namespace {

using scoreboard_testing::MatchSetup;
using scoreboard_testing::Scoreboard;
using scoreboard_testing::tapLines;
namespace key = app::record::key;

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

const std::string tenAll = repeat("12", 10);
const std::string twentyAll = repeat("12", 20);
// UNDO tapped, its step's wait, and the frame after it.
const char* const undo = "tap resultUndoBtn\nwait 0.3\nframes 1\n";

// The board as the snapshot holds it, without its clocks; and the record, where a key that a
// reopened set left empty counts as one never written.
struct Standing {
    app::MatchSnapshot::Record record;
    app::BoardState board;
    bool operator==(const Standing&) const = default;
};

Standing standing(const app::MatchSnapshot& s) {
    Standing out{{}, s.board};
    for (const auto& [k, v] : s.record)
        if (v != engine::SettingsStore::Value{std::string()}) out.record[k] = v;
    out.board.clockUs = out.board.expedite.playUs = 0;
    return out;
}

void PrintTo(const Standing& s, std::ostream* os) {
    nlohmann::json j = nlohmann::json::parse(app::toJson(app::snapshotOf(s.record, s.board)));
    *os << j["record"].dump() << "\n" << j["board"].dump();
}

class ResultUndo : public Scoreboard {
protected:
    app::MatchSnapshot snapshot() { return app::snapshotOf(world.store.entries(), gm().boardState()); }
};

struct UndoCase {
    const char* name;
    int sets;
    int ownA, ownB;
    std::string points;  // the deciding one last
    const char* recordKey;
    bool matchPoint;
};

class ResultUndoAfter : public ResultUndo, public ::testing::WithParamInterface<UndoCase> {};

// The deciding point tapped, the set decided and recorded, then UNDO: everything stands as it
// did before that point, and the clock runs on from where the decision stopped it.
TEST_P(ResultUndoAfter, PutsTheBoardAndTheRecordBackAsTheyStoodBeforeTheDecidingPoint) {
    const UndoCase& c = GetParam();
    const MatchSetup m = openInSet(c.sets, c.ownA, c.ownB);
    play(c.points.substr(0, c.points.size() - 1));
    const Standing before = standing(snapshot());
    const std::string history = world.text("finalSet" + std::to_string(m.currentSet) + "AScore");
    play(c.points.substr(c.points.size() - 1));
    world.script("wait 0.3\nframes 1");
    ASSERT_TRUE(world.visible("resultDisplay"));
    ASSERT_EQ(gm().own(), c.matchPoint);
    ASSERT_NE(world.s(c.recordKey), "") << "recorded before UNDO";
    const std::int64_t clockAtDecision = gm().timeUs();

    world.script(undo);
    EXPECT_TRUE(world.errors().empty()) << world.errors().front().dump();
    EXPECT_FALSE(world.visible("resultDisplay"));
    EXPECT_EQ(standing(snapshot()), before);
    EXPECT_EQ(world.s(c.recordKey), "");
    EXPECT_EQ(world.text("finalSet" + std::to_string(m.currentSet) + "AScore"), history);
    EXPECT_FALSE(gm().own());
    EXPECT_FALSE(gm().timeBool()) << "the clock runs again";
    EXPECT_GE(gm().timeUs(), clockAtDecision);
    EXPECT_LE(gm().timeUs(), clockAtDecision + 20'000) << "from where it stood";
    world.script("wait 1");
    EXPECT_GE(gm().timeUs(), clockAtDecision + 1'000'000);

    // The set goes on: the point played again decides it again, once.
    play(c.points.substr(c.points.size() - 1));
    world.script("wait 0.3\nframes 1");
    EXPECT_TRUE(world.visible("resultDisplay"));
    EXPECT_NE(world.s(c.recordKey), "");
    EXPECT_EQ(world.i(key::ownTeamA) + world.i(key::ownTeamB), c.ownA + c.ownB + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ResultUndoAfter,
    ::testing::Values(UndoCase{"SetPoint", 3, 0, 0, repeat("12", 9) + "11", "Set31", false},
                      UndoCase{"SetPointOfSideTwo", 5, 1, 1, repeat("2", 11), "Set53", false},
                      UndoCase{"LeadOfTwoInTheDeuceStage", 3, 0, 0, tenAll + "11", "Set31", false},
                      UndoCase{"TheCap", 7, 0, 0, twentyAll + "2", "Set71", false},
                      UndoCase{"MatchPoint", 3, 1, 0, repeat("1", 11), "Set32", true},
                      UndoCase{"MatchPointAtTheCap", 3, 0, 1, twentyAll + "2", "Set32", true},
                      UndoCase{"OneSetMatch", 1, 0, 0, repeat("1", 11), "Set11", true},
                      UndoCase{"DeuceMatchPointInTheLastSet", 5, 2, 2, tenAll + "22", "Set55", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultUndo, BeforeTheRecordTheSetIsNeitherRecordedNorCounted) {
    open();
    play(repeat("1", 10));
    // UNDO tapped in the frame after the decision: its step runs after the record's.
    world.script("tap team1Add\nwait 0.3\ntap resultUndoBtn\nwait 0.3\nframes 1");
    EXPECT_EQ(score(), "10:0");
    EXPECT_EQ(world.s("Set31"), "");
    EXPECT_EQ(world.i(key::ownTeamA), 0);
    EXPECT_EQ(world.text("setOwnTeam1"), "0");
    EXPECT_EQ(world.text("scoreDisplay3.1"), "");
    EXPECT_EQ(world.text("scoreShare1"), "");
    EXPECT_EQ(world.text("TimeDisplaySet1"), " :  : ") << "as the restore shows a set every match plays";
}

TEST_F(ResultUndo, TheServiceAndTheMinusButtonsAreThoseOfTheScoreBefore) {
    MatchSetup doubles;
    doubles.match = 2;
    open(doubles);
    play(repeat("12", 9) + "1");
    const std::string service = this->service();
    play("1");
    world.script(undo);
    EXPECT_EQ(this->service(), service);
    EXPECT_TRUE(world.el("team1Minus").interactable());
    EXPECT_TRUE(world.el("team2Minus").interactable());
    EXPECT_FALSE(world.visible("pointMarkTeam2"));
    EXPECT_EQ(world.text("pointMarkTeam1Txt"), "SET POINT") << "the reminders follow the board";
}

TEST_F(ResultUndo, DropsTheAdvertThePanelAskedFor) {
    open();
    world.script("ads fill");
    play(repeat("1", 11));
    world.script("wait 1\n" + std::string(undo) + "wait 2");
    EXPECT_EQ(countAds("show"), 0u) << "the panel is left, and its advert with it";
    // A decision after the UNDO asks for its own advert.
    play("1");
    world.script("wait 2");
    EXPECT_EQ(countAds("show"), 1u);
    EXPECT_TRUE(world.errors().empty());
}

TEST_F(ResultUndo, WorksUnderAnAdvertThatHasBeenClosed) {
    open();
    world.script("ads fill");
    play(repeat("1", 11));
    world.script("wait 2");
    ASSERT_EQ(countAds("show"), 1u);
    world.script("ads close\n" + std::string(undo));
    EXPECT_EQ(score(), "10:0");
}

// OK and UNDO share one latch: taps on both in one frame do what the first asked.
TEST_F(ResultUndo, OkAndUndoTakeTurns) {
    struct Case {
        const char* taps;
        std::int64_t currentSet;
        const char* score;
    };
    const Case cases[] = {
        {"tap resultUndoBtn\ntap resultOKBtn\nwait 0.3\nframes 1", 1, "10:0"},
        {"tap resultOKBtn\ntap resultUndoBtn\nwait 0.3\nframes 1", 2, "0:0"},
        {"tap resultUndoBtn\ntap resultUndoBtn\nwait 0.3\nframes 1", 1, "10:0"},
    };
    for (const Case& c : cases) {
        open();
        play(repeat("1", 11));
        std::size_t steps = gm().stepCount();
        world.script(std::string(c.taps).substr(0, std::string(c.taps).find("\nwait")));
        EXPECT_EQ(gm().stepCount(), steps + 1) << c.taps;
        world.script(std::string(c.taps).substr(std::string(c.taps).find("\nwait") + 1));
        EXPECT_EQ(world.i(key::CurrentSet), c.currentSet) << c.taps;
        EXPECT_EQ(score(), c.score) << c.taps;
        EXPECT_EQ(world.i(key::ownTeamA), c.currentSet == 2 ? 1 : 0) << c.taps;
    }
}

TEST_F(ResultUndo, AfterOkTheFinishedSetsStayFinished) {
    MatchSetup one;
    one.sets = 1;
    open(one);
    play(repeat("1", 11));
    world.script("tap resultOKBtn\nwait 0.3\nframes 1");
    ASSERT_TRUE(world.visible("shareScreen"));
    world.script("tap resultUndoBtn\nwait 0.3\nkey Backspace\nwait 0.3\nframes 1");
    EXPECT_EQ(world.errors().size(), 1u) << "the final result screen covers UNDO";
    EXPECT_EQ(score(), "11:0");
    EXPECT_EQ(world.i(key::ownTeamA), 1);
    EXPECT_TRUE(world.visible("shareScreen"));

    // The next set's board has no UNDO of the set before.
    open();
    play(repeat("1", 11));
    world.script("tap resultOKBtn\nwait 0.3\nframes 1\nkey Backspace\nwait 0.3\nframes 1");
    EXPECT_EQ(world.i(key::CurrentSet), 2);
    EXPECT_EQ(world.s("Set31"), "11 : 0");
    EXPECT_EQ(world.i(key::ownTeamA), 1);
}

TEST_F(ResultUndo, TheTakeBackKeysAreUndoOnTheResultPanel) {
    for (const char* k : {"Backspace", "Delete", "Pad b"}) {
        open();
        play(repeat("2", 11));
        std::size_t clicks = countSounds("click");
        world.script(std::string("key ") + k + "\nwait 0.3\nframes 1");
        EXPECT_EQ(score(), "0:10") << k;
        EXPECT_FALSE(world.visible("resultDisplay")) << k;
        EXPECT_EQ(countSounds("click"), clicks + 1) << k << ": UNDO's click, and no minus button's";
        world.script(std::string("key ") + k + "\nwait 0.3\nframes 1");
        EXPECT_EQ(score(), "0:9") << k << ": on the board the key takes back again";
    }
}

TEST_F(ResultUndo, AResumedDecidedSetReopensToo) {
    MatchSetup m;
    open(m);
    play(repeat("1", 11));
    world.script("wait 0.3\nframes 1");
    const app::MatchSnapshot decided = snapshot();
    ASSERT_EQ(world.i(key::ownTeamA), 1);
    // The app goes and comes back: the board resumes with its result panel up.
    app::writeRecord(decided, world.store);
    world.open("GamePlay");
    gm().resumeBoard(decided.board);
    ASSERT_TRUE(world.visible("resultDisplay"));
    world.script(undo);
    EXPECT_EQ(score(), "10:0");
    EXPECT_EQ(world.i(key::ownTeamA), 0);
    EXPECT_EQ(world.s("Set31"), "");
}

}  // namespace
