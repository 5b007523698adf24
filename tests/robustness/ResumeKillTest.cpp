// The headless driver killed with SIGKILL in the middle of a match, at chosen moments, then
// started again on the store the kill left: from the first page's offer the match comes back
// as it stood, the whole dump equal to the one the match showed at the kill, the clock within
// a second.
//
// The match script dumps the whole state after every move, once its step has run. A run of
// it to its end gives those dumps, frame by frame; a killed run's commit report says up to
// which frame it got, and the dump that follows that frame is the state the kill left.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/robustness/KillHarness.h"

namespace {

using namespace robustness;
using desktop_testing::Scratch;
using Json = nlohmann::ordered_json;

const std::vector<std::string> runOptions = {"--date", "2026-12-22"};

// Past the splash, a three-set singles match set up through the setup pages.
std::string setUp() {
    return desktop_testing::readFile(fs::path(KESTRELMARK_SOURCE_DIR) /
                                     "tests/fixtures/scripts/singles-to-scoreboard.txt");
}

// Each move (a tap), its step, and the dump once it has run; half a second apart, so that a
// kill just after a move's commit lands before the next move.
std::string move(const std::string& button) { return "tap " + button + "\nwait 0.5\ndump\n"; }

std::string points(const std::string& sides) {
    std::string lines;
    for (char side : sides) lines += move(side == '1' ? "team1Add" : "team2Add");
    return lines;
}

// The first set to side 1 with a time-out on the way, the second into its deuce stage. The
// set's record, a moment after its deciding point, gets a dump of its own.
std::string match() {
    return setUp() + "dump\n" + points("1221") + move("tOut1Team2") + "wait 60\ndump\n" +
           points("111111111") + "wait 1\ndump\n" + move("resultOKBtn") + points("21212121212121212121") +
           points("1");
}

// The match as it comes back, and half a second later (a set decided before the kill has
// been recorded by then).
const std::string resume = "wait 6.2\ntap resumeMatch\nwait 0.5\nframes 1\ndump\nwait 0.5\ndump\n";

std::vector<Json> dumps(const std::string& out) {
    std::vector<Json> found;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        Json line = Json::parse(out.substr(start, end - start), nullptr, false);
        if (!line.is_discarded() && line.contains("elements")) found.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return found;
}

std::int64_t clockSeconds(const Json& dump) {
    auto number = [&](const char* label) {
        return std::stoll(dump["elements"][label]["text"].get<std::string>());
    };
    return number("hrLabel") * 3600 + number("minLabel") * 60 + number("secLabel");
}

// A dump's state: its scene, every element and the store, without the clocks' labels (the set
// clock's, and the break's countdown, which a resume puts back within a second as it does the
// set clock).
Json stateButTheClock(const Json& dump) {
    Json state{{"scene", dump["scene"]}, {"elements", dump["elements"]}, {"store", dump["store"]}};
    for (const char* label : {"hrLabel", "minLabel", "secLabel", "intervalCount", "practiceCount"})
        state["elements"].erase(label);
    return state;
}

struct Moment {
    const char* name;
    std::string firstScore;  // what the target dump's side 1 shows, to check the script reached it
    int dump;                // the dump whose state the kill is to leave
    int later = -1;          // the dump whose state the resumed match reaches half a second on
};

TEST(ResumeAfterAKill, TheMatchComesBackAsItStood) {
    Scratch scratch("kill-resume");
    std::ofstream(scratch.path / "match.txt") << match();
    std::ofstream(scratch.path / "resume.txt") << resume;

    KillHarness whole(scratch.path / "whole");
    KilledRun played =
        whole.run(headlessDriver(scratch.path / "match.txt", runOptions), KillMoment::after(100), {}, 100);
    ASSERT_FALSE(played.killed) << played.err;
    ASSERT_EQ(played.exitCode, 0) << played.err;
    std::vector<Json> states = dumps(played.out);
    ASSERT_EQ(states.size(), 39u) << "one dump after the set-up, after each move and after each wait";

    const Moment moments[] = {
        {"third point of the first set", "1", 3},
        {"a time-out just begun", "2", 5},
        // Within the 0.3 s between the set's deciding point and its record: the resumed
        // match records the set, once.
        {"the first set's deciding point, before its record", "11", 15, 16},
        {"the second set just opened", "0", 17},
        {"the second set in its deuce stage", "11", 38},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(states[m.dump]["elements"]["team1ScoreText"]["text"], m.firstScore);
        KillHarness harness(scratch.path / std::to_string(m.dump));
        std::int64_t after = states[m.dump - 1]["frame"];
        KilledRun killed = harness.run(headlessDriver(scratch.path / "match.txt", runOptions),
                                       KillMoment::atFrame(after + 1));
        ASSERT_TRUE(killed.killed) << killed.err;
        ASSERT_TRUE(killed.report.underWay || !killed.report.landed.empty());
        std::int64_t reached =
            killed.report.underWay ? killed.report.underWay->frame : killed.report.landed.back().frame;

        // The state the kill left: the first dump after the last frame that committed.
        const Json* before = nullptr;
        for (const Json& d : states)
            if (d["frame"].get<std::int64_t>() >= reached) {
                before = &d;
                break;
            }
        ASSERT_NE(before, nullptr);
        ASSERT_EQ(before, &states[m.dump]) << "the kill landed at frame " << reached;

        KilledRun resumed = harness.run(headlessDriver(scratch.path / "resume.txt", runOptions),
                                        KillMoment::after(100), {}, 100);
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        std::vector<Json> after_ = dumps(resumed.out);
        ASSERT_EQ(after_.size(), 2u) << resumed.out;
        const Json& now = after_[0];
        Json want = stateButTheClock(*before), got = stateButTheClock(now);
        EXPECT_EQ(got, want) << "what differs: " << Json::diff(want, got).dump();
        EXPECT_LE(std::abs(clockSeconds(now) - clockSeconds(*before)), 1)
            << "the clock shows " << clockSeconds(now) << " s, it showed " << clockSeconds(*before) << " s";
        if (m.later >= 0) {
            Json later = stateButTheClock(states[m.later]), gotLater = stateButTheClock(after_[1]);
            EXPECT_EQ(gotLater, later) << "half a second on: " << Json::diff(later, gotLater).dump();
        }
    }
}

}  // namespace
