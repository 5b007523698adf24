#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/MatchRecord.h"
#include "tests/probe/MatchChecks.h"
#include "tests/probe/Monkey.h"
#include "tests/probe/TypedTexts.h"
#include "tests/support/CaseNames.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

// A store that the app could leave behind, and the rule it breaks (empty: none).
struct StateCase {
    const char* name;
    std::vector<std::pair<const char*, std::int64_t>> ints;
    std::vector<std::pair<const char*, const char*>> strings;
    const char* broken;
};

// A three-set match in its second set, side 1 having won the first 11 : 7.
void writeSecondSet(engine::SettingsStore& store) {
    app::record::reset(store);
    store.setInt("match", 1);
    store.setInt("Originalserve", 1);
    store.setInt("CurrentSet", 2);
    store.setInt("ownTeamA", 1);
    for (auto [k, v] : {std::pair{"Set31", "11 : 7"}, {"hour31", "00"}, {"min31", "04"}, {"sec31", "12"}})
        store.setString(k, v);
    store.setString("finalSet1ADisplayScore", " 1 2");
    store.setString("finalSet1BDisplayScore", " - -");
}

class MatchChecksTest : public ::testing::TestWithParam<StateCase> {};

// The record's rules hold in every scene; the setup scene leaves the store as it is.
TEST_P(MatchChecksTest, NameTheRuleAStateBreaks) {
    World world;
    world.open("MainMenu");
    writeSecondSet(world.store);
    for (auto [k, v] : GetParam().ints) world.store.setInt(k, v);
    for (auto [k, v] : GetParam().strings) world.store.setString(k, v);
    auto fault = probe::firstFault(*world.runtime);
    if (!*GetParam().broken) {
        EXPECT_FALSE(fault) << fault->check << ": " << fault->detail;
    } else {
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->check, GetParam().broken) << fault->detail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, MatchChecksTest,
    ::testing::Values(
        StateCase{"a set in play", {{"TeamAScore", 4}, {"serveDo", 1}}, {}, ""},
        StateCase{"a set just decided",
                  {{"ownTeamA", 2}},
                  {{"Set32", "12 : 10"}, {"hour32", "00"}, {"min32", "09"}, {"sec32", "59"}},
                  ""},
        StateCase{"a negative score", {{"TeamBScore", -1}}, {}, "TeamBScore within 0..21"},
        StateCase{"the set after the last", {{"CurrentSet", 4}}, {}, "CurrentSet within 1..Set"},
        StateCase{"a set count no button writes", {{"Set", 4}}, {}, "Set is 1, 3, 5 or 7"},
        StateCase{"both sides past the match",
                  {{"ownTeamA", 2}, {"ownTeamB", 2}},
                  {},
                  "sets won within what the set count allows"},
        StateCase{"a set counted twice",
                  {{"ownTeamA", 2}, {"ownTeamB", 1}},
                  {},
                  "sets won are the sets before the set in play, or with it once it is decided"},
        StateCase{"a set record under the wrong key",
                  {},
                  {{"Set33", "11 : 3"}},
                  "set records are filled exactly for the sets played"},
        StateCase{"a record of another set count",
                  {},
                  {{"Set52", "11 : 3"}},
                  "set records are filled exactly for the sets played"},
        StateCase{"a record that is no final score",
                  {},
                  {{"Set31", "11 : 10"}},
                  "a set record holds the score that ended it"},
        StateCase{"a record for the wrong side",
                  {},
                  {{"Set31", "7 : 11"}},
                  "sets won count the sets each side won"},
        StateCase{"a service counter of two", {{"serveDo", 2}}, {}, "serveDo within 0..1"},
        StateCase{"a server that is no side", {{"Originalserve", 3}}, {}, "Originalserve within 0..2"},
        StateCase{
            "a key outside the record", {{"TeamCScore", 1}}, {}, "only the match record's keys are written"},
        StateCase{"a name written as a number", {{"Team1Name", 5}}, {}, "each key holds its own type"},
        StateCase{"the set in play's history saved",
                  {},
                  {{"finalSet2ADisplayScore", " 1"}, {"finalSet2BDisplayScore", " -"}},
                  "point histories are saved for the sets before the set in play"},
        StateCase{"a saved history with rows apart",
                  {},
                  {{"finalSet1BDisplayScore", " -"}},
                  "a saved point history has one item per point on both sides"}),
    [](const ::testing::TestParamInfo<StateCase>& info) {
        return testing_support::caseName(info.param.name);
    });

TEST(MatchChecks, TheBoardShowsTheRecordsPointsAndSetsAndOneServerAtMost) {
    World world;
    writeSecondSet(world.store);
    world.open("GamePlay");
    EXPECT_FALSE(probe::firstFault(*world.runtime));
    world.script("tap team2Add\nwait 0.3");
    EXPECT_FALSE(probe::firstFault(*world.runtime));

    world.el("team2ScoreText").setText("2");
    auto fault = probe::firstFault(*world.runtime);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->check, "the board shows the record's points and sets");
    world.el("team2ScoreText").setText("1");

    world.el("serveTxtB").show();
    fault = probe::firstFault(*world.runtime);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->check, "the board shows one server at most");
}

// The watch's rule across frames: the result panel comes up with a decision, and the set is
// counted 0.3 s later; a panel without the count is a set that was never recorded.
TEST(MatchWatch, ADecidedSetIsCountedAfterItsRecordStep) {
    for (bool played : {true, false}) {
        World world;
        writeSecondSet(world.store);
        world.open("GamePlay");
        probe::MatchWatch watch;
        std::optional<probe::Fault> fault;
        world.driver->setAfterFrame([&] {
            if (!fault) fault = watch.afterFrame(*world.runtime);
        });
        if (played) {
            for (int i = 0; i < 11; ++i) world.script("tap team1Add\nwait 0.3");
        } else {
            world.el("resultDisplay").show();
        }
        world.script("wait 0.29");
        EXPECT_FALSE(fault) << played;
        world.script("wait 0.02");
        EXPECT_TRUE(world.visible("resultDisplay"));
        EXPECT_EQ(
            fault ? fault->check : "",
            played
                ? ""
                : "a decided set is recorded and counted 0.3 s after the decision, unless UNDO reopens it");
    }
}

// The watch's rules for the races between steps: one time-out at a time, spending its own
// side's time-out alone, and nothing of a left match written after the leaving. Each state is
// made by hand here, as a fault would leave it.
TEST(MatchWatch, NamesTheRulesOfTimeOutsAndLeaving) {
    const std::string timeOuts = "one time-out runs at a time, and spends its own side's time-out alone";
    const std::string left = "a match that was left writes nothing to the record after the leaving";
    struct Case {
        const char* name;
        std::function<void(World&)> make;
        std::string broken;
    };
    const Case cases[] = {
        {"a time-out runs", [](World& w) { w.script("tap tOut1Team1\nwait 0.3\nframes 2"); }, ""},
        {"the other side's time-out spent while one runs",
         [](World& w) {
             w.script("tap tOut1Team1\nwait 0.3\nframes 2");
             w.store.setInt("timeOutTeam21", 1);
             w.script("frames 1");
         },
         timeOuts},
        {"a time-out spent with none running",
         [](World& w) {
             w.store.setInt("timeOutTeam11", 1);
             w.script("frames 1");
         },
         timeOuts},
        {"the match left",
         [](World& w) { w.script("tap mainMenuBtn\nwait 0.3\ntap confirmationYesBtn\nwait 0.6"); }, ""},
        {"a point written after the leaving",
         [](World& w) {
             app::record::reset(w.store);
             w.store.setInt("TeamAScore", 1);
             w.open("MainMenu");
         },
         left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        writeSecondSet(world.store);
        world.open("GamePlay");
        probe::MatchWatch watch;
        std::optional<probe::Fault> fault = watch.afterFrame(*world.runtime);
        world.driver->setAfterFrame([&] {
            if (!fault) fault = watch.afterFrame(*world.runtime);
        });
        c.make(world);
        if (!fault) fault = watch.afterFrame(*world.runtime);
        EXPECT_EQ(fault ? fault->check : "", c.broken) << (fault ? fault->detail : "");
    }
}

// The races the monkey found, replayed from the splash with the checks after every frame.
struct RaceCase {
    const char* name;
    std::string lines;  // after the set-up of a singles match
};

class MonkeyRaces : public ::testing::TestWithParam<RaceCase> {};

TEST_P(MonkeyRaces, BreakNoRule) {
    std::ifstream in(std::string(KESTRELMARK_SOURCE_DIR) +
                     "/tests/fixtures/scripts/singles-to-scoreboard.txt");
    std::vector<std::string> script;
    for (std::string line; std::getline(in, line);) script.push_back(line);
    std::istringstream race(GetParam().lines);
    for (std::string line; std::getline(race, line);) script.push_back(line);
    auto failure = probe::replay(script, probe::Drawing::Off);
    EXPECT_FALSE(failure) << failure->fault.check << ": " << failure->fault.detail << " (line "
                          << failure->line << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Races, MonkeyRaces,
    ::testing::Values(
        RaceCase{"BothTimeOutsInOneFrame", "tap tOut1Team1\ntap tOut1Team2\nwait 0.5\n"},
        RaceCase{"BothTimeOutsTenFramesApart", "tap tOut1Team2\nframes 10\ntap tOut1Team1\nwait 0.5\n"},
        RaceCase{"YesWhileNoWaitsThenAPoint",
                 "tap mainMenuBtn\nwait 0.3\ntap confirmationNoBtn\nwait 0.35\ntap confirmationYesBtn\nwait "
                 "0.2\ntap team1Add\nwait 0.5\n"},
        // UNDO as the panel comes up, and OK in the same 0.3 s.
        RaceCase{"UndoAsTheSetIsDecided",
                 "tap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait "
                 "0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap "
                 "team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\n"
                 "tap team1Add\nframes 30\ntap resultUndoBtn\nframes 23\ntap "
                 "resultOKBtn\nwait 1\n"},
        RaceCase{"OkAsTheSetIsDecided",
                 "tap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait "
                 "0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap "
                 "team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\n"
                 "tap team1Add\nframes 30\ntap resultOKBtn\nwait 1\n"},
        RaceCase{"UndoBeforeTheRecordStep",
                 "tap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait "
                 "0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap "
                 "team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\n"
                 "tap team1Add\nwait 0.3\nframes 10\ntap resultUndoBtn\nwait 1\n"},
        // The expedite system brought in at both sides' request mid-set: service every point.
        RaceCase{"ExpediteBroughtInMidSet",
                 "tap team2Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap team1Add\nwait 0.3\ntap "
                 "umpireMenu\nwait 0.5\ntap expediteRequest\nwait 0.5\ntap expediteConfirmYes\nwait 1\ntap "
                 "team1Add\nwait 0.3\ntap team2Add\nwait 0.5\n"},
        RaceCase{"NoAndYesInOneFrame",
                 "tap mainMenuBtn\nwait 0.3\ntap confirmationNoBtn\ntap confirmationYesBtn\nwait 0.6\ntap "
                 "team2Add\nwait 0.5\n"}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

TEST(Monkey, ASeedPlaysTheSameScriptEveryTimeAndEveryLineIsPossible) {
    probe::MonkeyOptions options;
    options.seed = 5;
    options.steps = 300;
    options.drawing = probe::Drawing::Off;
    probe::MonkeyRun first = probe::runMonkey(options);
    probe::MonkeyRun again = probe::runMonkey(options);
    EXPECT_FALSE(first.failure) << first.failure->fault.check << ": " << first.failure->fault.detail;
    EXPECT_EQ(first.script, again.script);
    EXPECT_EQ(first.stats.steps, 300);
    EXPECT_GT(first.stats.scenes["MainMenu"], 0) << "past the splash";
}

// Runs the headless driver on a script file and gives back its last line.
nlohmann::json lastLineOfDriver(const std::string& path) {
    std::string command = std::string(KESTRELMARK_BINARY) + " " + probe::Session::replayOptions() +
                          " --script " + path + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out, last;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
    for (std::size_t start = 0; start < out.size();) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        if (end > start) last = out.substr(start, end - start);
        start = end + 1;
    }
    return nlohmann::json::parse(last, nullptr, false);
}

// A fault reached after a long script: the script shrinks to the lines that make it, and the
// file it gives replays in the headless driver to the state the fault left.
TEST(Monkey, AFailingScriptShrinksToWhatReplaysItInTheDriver) {
    std::vector<std::string> script = {"wait 6.2", "tap OnReadyClick", "wait 0.6"};
    for (int i = 0; i < 40; ++i) script.push_back(i % 2 ? "tap singleMatchClick" : "frames 3");
    script.push_back("store int CurrentSet 9");
    for (int i = 0; i < 10; ++i) script.push_back("frames 1");

    auto failure = probe::replay(script, probe::Drawing::Off);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->fault.check, "CurrentSet within 1..Set");
    EXPECT_EQ(failure->line, 45u) << "the first frame after the write, in the line after it";

    std::vector<std::string> shrunk = probe::shrink(script, failure->fault, probe::Drawing::Off, 200);
    EXPECT_LE(shrunk.size(), 3u) << "the splash's reset, the write and a frame";
    auto again = probe::replay(shrunk, probe::Drawing::Off);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fault.check, failure->fault.check);

    std::string path = (std::filesystem::temp_directory_path() /
                        ("kestrelmark-monkey-" + std::to_string(::getpid()) + ".txt"))
                           .string();
    std::ofstream(path) << probe::replayFile(shrunk, *again, 5);
    nlohmann::json dump = lastLineOfDriver(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(dump.contains("store")) << dump.dump();
    EXPECT_EQ(dump["store"]["CurrentSet"], 9);
}

TEST(TypedTexts, EveryKindIsCarriedByAScriptLine) {
    probe::Random random(7);
    std::map<std::string, int> seen;
    for (int i = 0; i < 2000; ++i) {
        probe::TypedText t = probe::randomText(random);
        ++seen[t.kind];
        EXPECT_EQ(t.text.find('\n'), std::string::npos) << t.kind;
        EXPECT_TRUE(t.text.empty() || t.text.back() != '\r') << t.kind;
    }
    EXPECT_EQ(seen.size(), probe::textKinds().size());
    EXPECT_EQ(probe::carriable("a\nb\r\r"), "ab");
    EXPECT_EQ(probe::carriable("a\rb"), "a\rb");
}

}  // namespace
