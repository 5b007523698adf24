#include <gtest/gtest.h>

#include <sstream>

#include "app/MatchArchive.h"
#include "app/MatchSnapshot.h"
#include "app/scoreboard/gamePlayManager.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace {

using testing_support::MatchSetup;
using testing_support::tapLines;
using testing_support::World;

// Counts the commits that wrote the match to resume, and those that wrote its clocks alone.
struct CountingLasting final : platform::LastingStore {
    int resumeWrites = 0;
    int snapshotWrites = 0;
    void load(Contents contents) { preload(std::move(contents)); }
    engine::Status persist(const std::vector<Write>& journal) override {
        for (const Write& w : journal)
            if (w.shelf == app::resumeShelf && w.op == Write::Op::Put) {
                ++resumeWrites;
                snapshotWrites += w.id == app::resumeId;
            }
        return engine::success();
    }
};

class MatchKeeperTest : public ::testing::Test {
protected:
    void open(int sets = 3) {
        MatchSetup m;
        m.sets = sets;
        testing_support::writeMatch(world.store, m);
        world.open("GamePlay");
    }
    void run(const std::string& lines) { world.run(lines); }
    // The match to resume as the lasting store holds it.
    std::optional<app::MatchSnapshot> kept() {
        auto read = app::matchToResume(lasting);
        if (!read) return std::nullopt;
        EXPECT_TRUE(read->ok()) << read->error().message;
        return read->ok() ? std::optional(read->value()) : std::nullopt;
    }
    std::string keptScore() {
        auto s = kept();
        return s ? std::to_string(s->sides[0].score) + ":" + std::to_string(s->sides[1].score) : "none";
    }
    gamePlayManager& board() { return *world.el("GamePlay").findComponent<gamePlayManager>(); }

    CountingLasting lasting;
    World world{KESTRELMARK_SCENES_DIR, 10'000, &lasting};
};

TEST_F(MatchKeeperTest, KeepsEveryChangeInTheFrameThatMadeIt) {
    open();
    EXPECT_EQ(keptScore(), "0:0") << "kept as the scoreboard opens";
    // The point's step runs in the frame that ends the wait: that frame's commit holds it.
    run("tap team1Add\nwait 0.3\n");
    EXPECT_EQ(world.i("TeamAScore"), 1);
    EXPECT_EQ(keptScore(), "1:0");
    run(tapLines("2b"));
    EXPECT_EQ(keptScore(), "1:0");
    EXPECT_EQ(kept()->history, (std::array<std::string, 2>{" 1", " -"}))
        << "a point taken back at once leaves it";
    run("tap tOut1Team2\nwait 0.3\n");
    ASSERT_TRUE(kept()->timeOut);
    EXPECT_EQ(kept()->timeOut->side, app::Side::Two);
}

TEST_F(MatchKeeperTest, KeepsTheClockOnceASecondNotEveryFrame) {
    open();
    run("frames 1\n");  // the first per-frame pass sets the minus buttons
    int before = lasting.resumeWrites;
    const int snapshots = lasting.snapshotWrites;
    run("wait 10\n");
    EXPECT_EQ(lasting.resumeWrites - before, 10) << "one write for each second the clock passed";
    EXPECT_EQ(lasting.snapshotWrites, snapshots) << "the clocks alone: the match has not changed";
    EXPECT_EQ(kept()->setUs / 1'000'000, board().timeUs() / 1'000'000);
    before = lasting.resumeWrites;
    run("tap tOut1Team1\nwait 10\n");
    EXPECT_LE(lasting.resumeWrites - before, 22) << "the countdown too counts whole seconds";
    EXPECT_EQ(lasting.snapshotWrites, snapshots + 1) << "the time-out's start";
    ASSERT_TRUE(kept()->timeOut);
    EXPECT_EQ(kept()->timeOut->leftUs / 1'000'000, board().timeOutTimeUs() / 1'000'000);
    EXPECT_EQ(kept()->setUs / 1'000'000, board().timeUs() / 1'000'000);
}

// The deciding point is kept in its own frame, the set still to be recorded, so that a kill
// in the 0.3 s before the record loses no point; the record is kept in the frame that writes it.
TEST_F(MatchKeeperTest, ADecidedSetIsKeptAtItsDecisionAndAgainOnceRecorded) {
    open();
    run(tapLines("1111111111") + "tap team1Add\nwait 0.3\n");
    ASSERT_TRUE(world.visible("resultDisplay"));
    EXPECT_EQ(keptScore(), "11:0");
    EXPECT_TRUE(kept()->board.setDecided);
    EXPECT_TRUE(kept()->board.resultShown);
    EXPECT_EQ(kept()->sides[0].sets, 0);
    EXPECT_TRUE(app::awaitingRecord(*kept()));
    run("wait 0.3\n");
    EXPECT_EQ(keptScore(), "11:0");
    EXPECT_EQ(kept()->sides[0].sets, 1);
    EXPECT_FALSE(app::awaitingRecord(*kept()));

    // The next set's scoreboard keeps the match as it opens.
    run("tap resultOKBtn\nwait 0.4\n");
    EXPECT_EQ(kept()->set, 2);
    EXPECT_EQ(keptScore(), "0:0");
    EXPECT_EQ(std::get<std::int64_t>(kept()->record.at("changingSet")), 0) << "after the restore";
}

TEST_F(MatchKeeperTest, LeavingTheMatchLeavesNothingToResume) {
    open();
    run(tapLines("12") + "tap mainMenuBtn\nwait 0.4\n");
    EXPECT_TRUE(kept()->board.confirmationShown);
    run("tap confirmationYesBtn\nwait 0.6\n");
    EXPECT_FALSE(kept());
    EXPECT_TRUE(lasting.entries(app::archiveShelf).empty());
}

TEST_F(MatchKeeperTest, AWonMatchGoesIntoTheArchiveOnceAndIsNoLongerToResume) {
    open(1);
    run(tapLines("1221111111111"));
    ASSERT_TRUE(kept()) << "at the deciding point, its set still to be recorded";
    EXPECT_TRUE(kept()->over);
    EXPECT_TRUE(app::awaitingRecord(*kept()));
    EXPECT_TRUE(lasting.entries(app::archiveShelf).empty()) << "archived with its last set's record";
    run("wait 1\ntap resultOKBtn\nwait 1\n");
    ASSERT_TRUE(world.visible("shareScreen"));
    EXPECT_FALSE(kept());
    auto archived = app::archivedMatches(lasting);
    ASSERT_EQ(archived.size(), 1u) << "once, however long the final result screen stays";
    const app::ArchivedMatch& m = archived[0];
    EXPECT_EQ(m.date, "22-12-2026");
    EXPECT_EQ(m.time, "00:00:04") << "the simulated time of day starts at midnight";
    EXPECT_EQ(m.sides[0].name, "Ann");
    EXPECT_EQ(m.sides[0].sets, 1);
    EXPECT_EQ(m.winner, app::Side::One);
    EXPECT_EQ(m.result, "Ann has own the match.");
    ASSERT_EQ(m.sets.size(), 1u);
    EXPECT_EQ(m.sets[0].score, (std::array<std::int64_t, 2>{11, 2}));
    EXPECT_EQ(m.sets[0].duration, world.text("TimeDisplaySet1"));
    EXPECT_EQ(m.sets[0].history[0], world.text("finalSet1AScore"))
        << "the last set's history, never saved in the record";
}

// Only a damaged or edited store can have given the archive's last id: the won match is not
// lost, it stays as the match to resume, and the log says why.
TEST_F(MatchKeeperTest, AnArchiveThatHasGivenItsLastIdKeepsTheMatchWhereItIs) {
    platform::LastingStore::Contents full;
    full.entries[{app::archiveShelf, platform::LastingStore::largestId}] = app::toJson(app::ArchivedMatch{});
    lasting.load(full);
    open(1);
    run(tapLines("11111111111") + "wait 1\n");
    EXPECT_EQ(lasting.entries(app::archiveShelf).size(), 1u);
    ASSERT_TRUE(kept());
    EXPECT_TRUE(kept()->over);
    EXPECT_EQ(kept()->sides[0].sets, 1);
    int said = 0;
    for (auto& e : world.log.events("log"))
        said += e["line"].get<std::string>().find("the archive has given its last id") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST_F(MatchKeeperTest, ANewMatchTakesThePlaceOfTheOneToResume) {
    open();
    run(tapLines("1122"));
    EXPECT_EQ(keptScore(), "2:2");
    MatchSetup next;
    next.match = 2;
    testing_support::writeMatch(world.store, next);
    run("load GamePlay\nframes 1\n");
    EXPECT_EQ(keptScore(), "0:0");
    EXPECT_EQ(kept()->type, "doubles");
}

}  // namespace

namespace {

// UNDO on the result panel after the deciding set was recorded: the match is not won after
// all. The archive's entry goes in the frame of the UNDO, the match is to resume again, and the
// match won a second time goes into the archive once.
TEST_F(MatchKeeperTest, AnUndoneMatchPointTakesTheMatchOutOfTheArchiveAndBackToResume) {
    lasting.add(app::archiveShelf, "an older match's entry, left alone");
    open(1);
    run(tapLines("121111111111") + "wait 0.3\nframes 1\n");
    ASSERT_EQ(app::archivedMatches(lasting).size(), 1u);
    ASSERT_EQ(lasting.entries(app::archiveShelf).size(), 2u);
    EXPECT_FALSE(kept());

    run("tap resultUndoBtn\nwait 0.3\n");
    EXPECT_FALSE(world.visible("resultDisplay"));
    EXPECT_TRUE(app::archivedMatches(lasting).empty());
    ASSERT_EQ(lasting.entries(app::archiveShelf).size(), 1u);
    EXPECT_EQ(lasting.entries(app::archiveShelf)[0].value, "an older match's entry, left alone");
    EXPECT_EQ(keptScore(), "10:1") << "in the same frame";
    EXPECT_FALSE(kept()->over);
    EXPECT_FALSE(kept()->board.resultShown);

    run(tapLines("1") + "wait 0.3\ntap resultOKBtn\nwait 1\n");
    ASSERT_TRUE(world.visible("shareScreen"));
    const auto archived = app::archivedMatches(lasting);
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].sets[0].score, (std::array<std::int64_t, 2>{11, 1}));
    EXPECT_FALSE(kept());
}

TEST_F(MatchKeeperTest, AnUndoneSetPointKeepsTheMatchAtTheScoreBeforeIt) {
    open();
    run(tapLines("1111111111") + "tap team1Add\nwait 0.6\n");
    ASSERT_EQ(kept()->sides[0].sets, 1);
    run("tap resultUndoBtn\nwait 0.3\n");
    EXPECT_EQ(keptScore(), "10:0");
    EXPECT_EQ(kept()->sides[0].sets, 0);
    EXPECT_TRUE(kept()->sets.empty());
    EXPECT_TRUE(lasting.entries(app::archiveShelf).empty());
}

}  // namespace

namespace {

// The keeper takes a snapshot only when the board's revision moves: every change of what a
// snapshot holds, the clocks aside, must move it. A match that goes through every part of
// the board, frame by frame.
TEST_F(MatchKeeperTest, EveryChangeOfTheMatchMovesTheBoardsRevision) {
    open(3);
    const std::string lines =
        "tap rotationDetailsdata\ntap Team2TossClick\nwait 0.4\ntap tossOkBtn\nwait 0.5\n" +
        tapLines("1212") + "tap tOut1Team2\nwait 61.5\n" + tapLines("11111111") +
        "store int TeamBScore 3\nframes 1\n" + tapLines("1") + "wait 0.5\n" +
        "tap resultUndoBtn\nwait 0.5\n" + "tap mainMenuBtn\nwait 0.4\ntap confirmationNoBtn\nwait 0.6\n" +
        tapLines("1") + "wait 0.5\ntap resultOKBtn\nwait 0.5\n" + tapLines("2");
    auto state = [&] {
        app::MatchSnapshot s = app::snapshotOf(world.store.entries(), board().boardState());
        s.board.clockUs = s.board.timeOutLeftUs = s.board.expedite.playUs = s.board.breakLeftUs = s.setUs = 0;
        s.timeOut.reset();
        return std::pair(s.record, s.board);
    };
    int frames = 0, changes = 0;
    auto before = state();
    auto seen = board().revision();
    std::istringstream script(lines);
    for (std::string line; std::getline(script, line);) {
        int n = 1;
        if (line.rfind("wait ", 0) == 0) n = static_cast<int>(std::stod(line.substr(5)) * 100 + 0.5);
        if (line.rfind("frames ", 0) == 0) n = std::stoi(line.substr(7));
        if (line.rfind("wait ", 0) != 0 && line.rfind("frames ", 0) != 0) {
            run(line + "\n");
            n = 1;
        }
        for (int i = 0; i < n; ++i) {
            run("frames 1\n");
            if (world.el("GamePlay").findComponent<gamePlayManager>() != &board()) break;
            auto now = state();
            auto revision = board().revision();
            ++frames;
            if (now != before) {
                ++changes;
                EXPECT_NE(revision, seen) << "the frame after \"" << line << "\" changed the match";
            }
            before = now;
            seen = revision;
        }
    }
    EXPECT_GT(changes, 30) << "in " << frames << " frames";
}

}  // namespace
