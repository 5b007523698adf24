#include <gtest/gtest.h>

#include <string>

#include "app/MatchSnapshot.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace {

using app::MatchSnapshot;
using app::Side;
using testing_support::MatchSetup;
using testing_support::tapLines;
using testing_support::World;

// A doubles match of three sets: side 1 took the first 11 : 4, the second runs.
MatchSetup doubles() {
    MatchSetup m;
    m.match = 2;
    m.position2 = 2;
    return m;
}
const std::string firstSetToSide1 = tapLines("12112111121111") + "tap resultOKBtn\nwait 0.4\n";

// The last set of that match, one set all, at 5 : 1: the ends changed at 5 points.
const std::string lastSetAtFiveToOne =
    firstSetToSide1 + tapLines("22222222222") + "tap resultOKBtn\nwait 0.4\n" + tapLines("121111");

// A match on the scoreboard, played through the driver.
struct Board {
    explicit Board(const MatchSetup& m = doubles()) {
        testing_support::writeMatch(world.store, m);
        world.open("GamePlay");
    }
    // A board that resumes a snapshot, in the two moves of a resume.
    explicit Board(const MatchSnapshot& s) {
        app::writeRecord(s, world.store);
        world.open("GamePlay");
        manager().resumeBoard(s.board);
    }
    void run(const std::string& lines) { world.run(lines); }
    gamePlayManager& manager() { return *world.el("GamePlay").findComponent<gamePlayManager>(); }
    MatchSnapshot snapshot() { return app::snapshotOf(world.store.entries(), manager().boardState()); }

    World world;
};

TEST(MatchSnapshot, TellsTheMatchAsAReaderSeesIt) {
    Board b;
    b.run(firstSetToSide1 + tapLines("122") + "tap tOut1Team2\nwait 5\n");
    MatchSnapshot s = b.snapshot();

    EXPECT_EQ(s.type, "doubles");
    EXPECT_EQ(s.setCount, 3);
    EXPECT_EQ(s.set, 2);
    EXPECT_EQ(s.sides[0], (MatchSnapshot::SideState{"Ann", "Cat", 1, 1, false}));
    EXPECT_EQ(s.sides[1], (MatchSnapshot::SideState{"Bob", "Dan", 0, 2, true}));
    // Side 2 served first in the second set and handed over after two points: side 1 serves,
    // from its right, to the player on side 2's right.
    ASSERT_TRUE(s.serve);
    EXPECT_EQ(s.serve->side, Side::One);
    EXPECT_EQ(s.serve->server, b.world.text("team1nameRight"));
    EXPECT_EQ(s.serve->receiver, b.world.text("team2nameRight"));
    ASSERT_EQ(s.sets.size(), 1u);
    EXPECT_EQ(s.sets[0].number, 1);
    EXPECT_EQ(s.sets[0].score, (std::array<std::int64_t, 2>{11, 3}));
    EXPECT_EQ(s.sets[0].duration, b.world.text("TimeDisplaySet1"));
    EXPECT_EQ(s.sets[0].seconds, 4) << s.sets[0].duration;
    EXPECT_EQ(s.sets[0].history[0], b.world.text("finalSet1AScore"));
    EXPECT_EQ(s.history, (std::array<std::string, 2>{" 1 - -", " - 1 2"}));
    ASSERT_TRUE(s.timeOut);
    EXPECT_EQ(s.timeOut->side, Side::Two);
    EXPECT_NEAR(static_cast<double>(s.timeOut->leftUs), 55.3e6, 0.02e6)
        << "5 s after the tap, 4.7 s after its step";
    EXPECT_EQ(s.setUs, b.manager().timeUs());
    EXPECT_FALSE(s.over);
    EXPECT_FALSE(s.winner);
    ASSERT_TRUE(s.toss);
    EXPECT_EQ(s.toss->choice, "serve");
    EXPECT_EQ(app::scoreLine(s), "Ann 1 - 0 Bob, 1 : 2 in the 2nd set");
}

TEST(MatchSnapshot, ASinglesMatchDecidedNamesItsWinner) {
    MatchSetup m;
    m.sets = 1;
    Board b(m);
    b.run(tapLines("222222222212"));
    MatchSnapshot s = b.snapshot();
    EXPECT_EQ(s.type, "singles");
    EXPECT_FALSE(s.sides[0].partner);
    EXPECT_TRUE(s.over);
    EXPECT_EQ(s.winner, Side::Two);
    EXPECT_EQ(s.serve->server, "Ann") << "in singles the sides' names";
    EXPECT_EQ(s.serve->receiver, "Bob");
}

// Each state of a match, taken on one board and put back on another: the second shows and
// holds exactly what the first did, dump for dump.
struct BoardCase {
    const char* name;
    std::string lines;
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class SnapshotResumes : public ::testing::TestWithParam<BoardCase> {};

TEST_P(SnapshotResumes, TheWholeDumpAsItStood) {
    Board played;
    played.run(GetParam().lines);
    MatchSnapshot taken = played.snapshot();

    auto read = app::snapshotFromJson(app::toJson(taken));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), taken) << "the JSON form holds the whole snapshot";

    Board resumed(read.value());
    EXPECT_EQ(resumed.world.state(), played.world.state());
    EXPECT_EQ(resumed.snapshot(), taken);
}

INSTANTIATE_TEST_SUITE_P(
    States, SnapshotResumes,
    ::testing::Values(BoardCase{"SecondSetUnderWay", firstSetToSide1 + tapLines("1221") + "wait 2.5\n"},
                      BoardCase{"Deuce", tapLines("1212121212121212121211")},
                      BoardCase{"DeuceAfterATakeBack", tapLines("121212121212121212121a")},
                      BoardCase{"TimeOutRunning", tapLines("12") + "tap tOut1Team1\nwait 7.5\n"},
                      BoardCase{"TimeOutInItsFirstFrame", "tap tOut1Team2\nwait 0.3\n"},
                      BoardCase{"TimeOutOver", "tap tOut1Team1\nwait 61\n" + tapLines("2")},
                      BoardCase{"SetDecidedWaitingForOk", tapLines("11111111111") + "wait 1\n"},
                      BoardCase{"ExitConfirmationOpen", tapLines("1") + "tap mainMenuBtn\nwait 0.4\n"},
                      BoardCase{"TossPopUpMarked", "tap rotationDetailsdata\ntap Team2TossClick\nwait 0.4\n"},
                      // The receiving pair changed its order at 5 in the last set (the banner gone).
                      BoardCase{"LastSetAfterTheEndsChanged", lastSetAtFiveToOne + "wait 4.5\n"}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

// A resumed last set goes on as the played one does: a take-back below 5 changes the receiving
// pair's order back, and the deuce stage counts from the places the set began with.
TEST(MatchSnapshot, AResumedLastSetKeepsTheChangedOrderOfReceiving) {
    Board played;
    played.run(lastSetAtFiveToOne + "wait 4.5\n");
    ASSERT_TRUE(played.manager().setInPlay().receivingOrderChanged());
    Board resumed(played.snapshot());
    for (const std::string& more :
         {tapLines("a"), tapLines("1") + "wait 4.5\n", tapLines("1111122222222221")}) {
        played.run(more);
        resumed.run(more);
        EXPECT_EQ(resumed.world.state(), played.world.state()) << more;
    }
}

// A name that is not UTF-8 (typed by a script, or from a damaged store) is kept with U+FFFD
// for each bad byte: keeping the match must not stop it.
TEST(MatchSnapshot, ANameThatIsNotUtf8IsKeptWithReplacementCharacters) {
    Board b;
    b.world.store.setString("Team1Name", "Zo\xff\xbf");
    std::string text;
    ASSERT_NO_THROW(text = app::toJson(b.snapshot()));
    auto read = app::snapshotFromJson(text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().sides[0].name, "Zo\uFFFD\uFFFD");
}

// An earlier build kept who serves, the doubles places, the deuce flag and the changed order
// of receiving in the board; the rules give them now, and such a snapshot still resumes.
TEST(MatchSnapshot, AnEarlierBuildsSnapshotIsReadWithoutItsServiceFields) {
    Board b;
    b.run(tapLines("121"));
    const app::MatchSnapshot taken = b.snapshot();
    sim::Json json = sim::Json::parse(app::toJson(taken));
    json["board"]["server"] = 2;
    json["board"]["places"] = sim::Json::parse(R"([["x","y"],["z","w"]])");
    json["board"]["deuce"] = true;
    json["board"]["receivingOrderChanged"] = nullptr;
    auto read = app::snapshotFromJson(json.dump());
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), taken);
}

// A board of a build before the expedite system has no field of it: the system is not in.
TEST(MatchSnapshot, ABoardWithoutTheExpediteSystemReadsAsOneWhereItIsNotIn) {
    Board b;
    b.run(tapLines("12"));
    const app::MatchSnapshot taken = b.snapshot();
    sim::Json json = sim::Json::parse(app::toJson(taken));
    EXPECT_TRUE(json["expedite"].is_null());
    json["board"].erase("expedite");
    auto read = app::snapshotFromJson(json.dump());
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_FALSE(read.value().board.expedite.since);
    json["board"].erase("cards");
    read = app::snapshotFromJson(json.dump());
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read.value().board.cards.given.empty()) << "nor cards";
    EXPECT_EQ(read.value().board.expedite.returns, 0);
}

// The system once in: the reader's fields tell it, and the text gives back the board's state.
TEST(MatchSnapshot, TheExpediteSystemIsKeptAndTold) {
    Board b;
    b.run(tapLines("121") +
          "tap umpireMenu\nframes 1\ntap expediteRequest\nwait 0.4\ntap expediteConfirmYes\nwait 0.4\n"
          "tap expediteReturn\nwait 0.4\n");
    const app::MatchSnapshot taken = b.snapshot();
    sim::Json json = sim::Json::parse(app::toJson(taken));
    EXPECT_EQ(json["expedite"], sim::Json::parse(R"({"set":1,"fromPoint":3,"returns":1})"));
    EXPECT_EQ(json["board"]["expedite"]["since"], sim::Json::parse(R"({"set":1,"from":3,"handOvers":2})"));
    auto read = app::snapshotFromJson(app::toJson(taken));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), taken);
}

// Every snapshot text that is not one is refused with what is wrong.
struct BrokenText {
    const char* name;
    std::string text;
    std::string says;
};
void PrintTo(const BrokenText& c, std::ostream* os) { *os << c.name; }

class SnapshotRefuses : public ::testing::TestWithParam<BrokenText> {};

TEST_P(SnapshotRefuses, WithWhatIsWrong) {
    auto read = app::snapshotFromJson(GetParam().text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, GetParam().says);
}

// A good snapshot's text with one field of its board replaced.
std::string withBoard(const std::string& field, const std::string& value) {
    Board b;
    sim::Json json = sim::Json::parse(app::toJson(b.snapshot()));
    json["board"][field] = sim::Json::parse(value);
    return json.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SnapshotRefuses,
    ::testing::Values(
        BrokenText{"NotJson", "{\"v\":1,", "the snapshot is not a JSON object"},
        BrokenText{"AList", "[1]", "the snapshot is not a JSON object"},
        BrokenText{"AnotherVersion", R"({"v":2,"record":{},"board":{}})", "the snapshot is not of version 1"},
        BrokenText{"NoRecord", R"({"v":1,"board":{}})", "the snapshot has no record"},
        BrokenText{"RecordValueOfNoKind", R"({"v":1,"record":{"Set":[3]},"board":{}})",
                   "the snapshot's record.Set is neither a whole number nor a text"},
        BrokenText{"NoBoard", R"({"v":1,"record":{}})", "the snapshot has no board"},
        BrokenText{"BoardMissingAField", R"({"v":1,"record":{},"board":{"server":null}})",
                   "the snapshot's board has no histories"},
        BrokenText{"HistoriesOfOneSide", withBoard("histories", "[[\"\",\"\",\"\",\"\",\"\",\"\",\"\"]]"),
                   "the snapshot's board.histories is not a list of 2 lists"},
        BrokenText{"FlagOfTheWrongKind", withBoard("setDecided", "\"yes\""),
                   "the snapshot's board.setDecided is not true or false"},
        BrokenText{"ClockNotWhole", withBoard("clockUs", "1.5"),
                   "the snapshot's board.clockUs is not a whole number from 0 to 9007199254740991"},
        // Clocks that no board reaches, which would overflow as the resumed clock runs on.
        BrokenText{"ClockAtTheEndOf64Bits", withBoard("clockUs", "9223372036854775807"),
                   "the snapshot's board.clockUs is not a whole number from 0 to 9007199254740991"},
        BrokenText{"ClockBeyond64Bits", withBoard("clockUs", "18446744073709551615"),
                   "the snapshot's board.clockUs is not a whole number from 0 to 9007199254740991"},
        BrokenText{"ClockBelowNought", withBoard("clockUs", "-1"),
                   "the snapshot's board.clockUs is not a whole number from 0 to 9007199254740991"},
        BrokenText{
            "TimeOutOfMoreThanAMinute", withBoard("timeOutLeftUs", "60000001"),
            "the snapshot's board.timeOutLeftUs is not a whole number from -9007199254740991 to 60000000"},
        BrokenText{
            "TimeOutAtTheEndOf64Bits", withBoard("timeOutLeftUs", "-9223372036854775808"),
            "the snapshot's board.timeOutLeftUs is not a whole number from -9007199254740991 to 60000000"},
        BrokenText{"UsableOfThreeSides", withBoard("addUsable", "[true,true,true]"),
                   "the snapshot's board.addUsable is not a list of 2 true or false"},
        BrokenText{"CardsNotAnObject", withBoard("cards", "[]"),
                   "the snapshot's board.cards is not an object"},
        BrokenText{
            "ACardOfNoKind",
            withBoard("cards", R"({"given":[{"side":1,"card":"red","set":1,"score":[0,0],"seconds":0}],)"
                               R"("owed":0,"owedTo":1,"awarded":null})"),
            "the snapshot's board.cards.given is not a list of cards"},
        BrokenText{"ThreePointsOwed",
                   withBoard("cards", R"({"given":[],"owed":3,"owedTo":1,"awarded":null})"),
                   "the snapshot's board.cards.owed is not a whole number from 0 to 2"},
        BrokenText{"ExpediteNotAnObject", withBoard("expedite", "true"),
                   "the snapshot's board.expedite is not an object"},
        BrokenText{"ExpediteReturnsBeyondThirteen",
                   withBoard("expedite", R"({"since":null,"playUs":0,"returns":14,"asking":false})"),
                   "the snapshot's board.expedite.returns is not a whole number from 0 to 13"},
        BrokenText{
            "ExpediteInAnEighthSet",
            withBoard("expedite",
                      R"({"since":{"set":8,"from":0,"handOvers":0},"playUs":0,"returns":0,"asking":false})"),
            "the snapshot's board.expedite.since.set is not a whole number from 1 to 7"}),
    [](const ::testing::TestParamInfo<BrokenText>& info) { return std::string(info.param.name); });

}  // namespace
