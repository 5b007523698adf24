#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/MatchRecord.h"
#include "tests/support/CaseNames.h"
#include "tests/support/World.h"

namespace {

using Json = nlohmann::ordered_json;

struct DriverRun {
    std::vector<Json> lines;
    int exitCode = -1;
};

// Runs the real binary headless on a script and parses every line it prints.
DriverRun runDriver(const std::string& script, const std::string& options = "--scene Driver") {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("kestrelmark-driver-" + std::to_string(::getpid()) + ".txt"))
                           .string();
    { std::ofstream(path) << script; }
    std::string command = std::string(KESTRELMARK_BINARY) + " --headless --scenes " +
                          KESTRELMARK_FIXTURES_DIR + " --date 2026-12-22 " + options + " --script " + path +
                          " 2>/dev/null";
    DriverRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        auto parsed = Json::parse(line, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << line;
        if (!parsed.is_discarded()) run.lines.push_back(parsed);
    }
    std::filesystem::remove(path);
    return run;
}

struct Case {
    const char* name;
    const char* script;
    std::vector<const char*> expected;  // the lines after the opening ones, as JSON text
};

// Every run opens with the scene event and the advert component's start-up requests.
const std::vector<std::string> opening = {
    R"({"t":0,"event":"ad","op":"init"})", R"({"t":0,"event":"ad","op":"create"})",
    R"({"t":0,"event":"ad","op":"load"})", R"({"t":0,"event":"scene","name":"Driver"})"};

class ScriptDriverTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptDriverTest, PrintsTheExpectedLines) {
    DriverRun run = runDriver(GetParam().script);
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> got;
    for (auto& l : run.lines) got.push_back(l.dump());
    std::vector<std::string> want = opening;
    for (auto* e : GetParam().expected) want.push_back(Json::parse(e).dump());
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptDriverTest,
    ::testing::Values(
        Case{"Empty", "", {}}, Case{"CommentsAndBlanks", "# nothing\n\n   \n", {}},
        Case{
            "FramesAndWaitAdvanceTime",
            "frames 3\nwait 0.25\ndump caption",
            {R"({"t":0.28,"frame":28,"scene":"Driver","elements":{"caption":{"shown":true,"visible":true,"kind":"label","text":"hello","scale":[1.0,1.0,1.0]}},"store":{}})"}},
        Case{
            "TapShowsAndHides",
            "tap opener\ndump card\ntap closer\ndump card closer",
            {R"({"t":0,"frame":0,"scene":"Driver","elements":{"card":{"shown":true,"visible":true,"kind":"panel","scale":[1.0,1.0,1.0]}},"store":{}})",
             R"({"t":0,"frame":0,"scene":"Driver","elements":{"card":{"shown":false,"visible":false,"kind":"panel","scale":[1.0,1.0,1.0]},"closer":{"shown":true,"visible":false,"kind":"button","text":"CLOSE","interactable":true,"scale":[1.0,1.0,1.0],"outline":[0,0,0,0]}},"store":{}})"}},
        Case{"TapErrors",
             "tap ghost\ntap closer\ntap locked\ntap opener\ntap under",
             {R"({"t":0,"error":"no element ghost in the scene","line":1})",
              R"({"t":0,"error":"closer is hidden","line":2})",
              R"({"t":0,"error":"locked is not interactable","line":3})",
              R"({"t":0,"error":"under is covered by card","line":5})"}},
        Case{
            "TypeAppliesTheLimit",
            "type nameInput abcdefgh\ndump nameInput\ntype nameInput \ndump nameInput",
            {R"({"t":0,"frame":0,"scene":"Driver","elements":{"nameInput":{"shown":true,"visible":true,"kind":"input","text":"abcde","scale":[1.0,1.0,1.0]}},"store":{}})",
             R"({"t":0,"frame":0,"scene":"Driver","elements":{"nameInput":{"shown":true,"visible":true,"kind":"input","text":"","scale":[1.0,1.0,1.0]}},"store":{}})"}},
        Case{
            "KeysEditTheFocusedInput",
            "tap nameInput\ntype nameInput abc\nkey Backspace\nkey Backspace down\nkey Backspace up\n"
            "key Keypad Enter\nkey Backspace\ndump nameInput",
            {R"({"t":0.03,"frame":3,"scene":"Driver","elements":{"nameInput":{"shown":true,"visible":true,"kind":"input","text":"a","scale":[1.0,1.0,1.0]}},"store":{}})"}},
        Case{
            "StoreCommands",
            "store int Set 5\nstore str Team1Name ANN  LEE\nstore str empty \ndump mark",
            {R"({"t":0,"frame":0,"scene":"Driver","elements":{"mark":{"shown":true,"visible":true,"kind":"image","enabled":false,"scale":[1.0,1.0,1.0]}},"store":{"Set":5,"Team1Name":"ANN  LEE","empty":""}})"}},
        Case{
            "StoreClear",
            "store int a 1\nstore clear\ndump mark",
            {R"({"t":0,"frame":0,"scene":"Driver","elements":{"mark":{"shown":true,"visible":true,"kind":"image","enabled":false,"scale":[1.0,1.0,1.0]}},"store":{}})"}},
        Case{
            "PathsReachUnnamedChildren",
            "dump cells.1 cells.0.0",
            {R"({"t":0,"frame":0,"scene":"Driver","elements":{"cells.1":{"shown":true,"visible":true,"kind":"label","text":"11 : 9","scale":[1.0,1.0,1.0]},"cells.0.0":{"shown":true,"visible":true,"kind":"label","text":"1st","scale":[1.0,1.0,1.0]}},"store":{}})"}},
        Case{"AdvertsLoadOnlyWhenTheScriptSays",
             "ads close\nads fill\nads fill",
             {R"({"t":0,"error":"no advert is shown","line":1})",
              R"({"t":0,"event":"log","line":"Interstitial ad loaded."})",
              R"({"t":0,"error":"no advert is loading","line":3})"}},
        Case{"AdvertLoadFails",
             "ads fail no fill",
             {R"({"t":0,"event":"log","line":"Interstitial ad failed to load with error: no fill"})"}},
        Case{"BadCommands",
             "jump\nframes x\nwait -1\nkey space\nfocus maybe\nnetwork flaky\nstore int Set five\nshare "
             "close\ndump ghost\nscreenshot\n"
             "key Left sideways\nkey\nkey Pad z down",
             {R"({"t":0,"error":"unknown command: jump","line":1})",
              R"({"t":0,"error":"frames takes a whole number from 0 to 10000000: frames x","line":2})",
              R"({"t":0,"error":"wait takes a number of seconds from 0 to 1000000: wait -1","line":3})",
              R"({"t":0,"error":"unknown key command: key space","line":4})",
              R"({"t":0,"error":"focus takes lost or gained: focus maybe","line":5})",
              R"({"t":0,"error":"network takes off or on: network flaky","line":6})",
              R"({"t":0,"error":"store int takes a whole number: store int Set five","line":7})",
              R"({"t":0,"error":"no share sheet is open","line":8})",
              R"({"t":0,"error":"no element ghost in the scene","line":9})",
              R"({"t":0,"error":"screenshot takes a path","line":10})",
              R"({"t":0,"error":"unknown key command: key Left sideways","line":11})",
              R"({"t":0,"error":"unknown key command: key","line":12})",
              R"({"t":0,"error":"unknown key command: key Pad z down","line":13})"}},
        // Past the ranges, a count or time is refused, never clamped, wrapped or run for ever;
        // the lines after it still run.
        Case{
            "CountsAndTimesOutsideTheirRanges",
            "frames 99999999999999999999999\nframes 10000001\nwait 9223372036854.5\nwait 1e300\nwait "
            "1000000.5\n"
            "wait inf\nwait nan\nstore int Set 99999999999999999999\nframes 0\nwait 0\nframes 2\ndump mark",
            {R"({"t":0,"error":"frames takes a whole number from 0 to 10000000: frames 99999999999999999999999","line":1})",
             R"({"t":0,"error":"frames takes a whole number from 0 to 10000000: frames 10000001","line":2})",
             R"({"t":0,"error":"wait takes a number of seconds from 0 to 1000000: wait 9223372036854.5","line":3})",
             R"({"t":0,"error":"wait takes a number of seconds from 0 to 1000000: wait 1e300","line":4})",
             R"({"t":0,"error":"wait takes a number of seconds from 0 to 1000000: wait 1000000.5","line":5})",
             R"({"t":0,"error":"wait takes a number of seconds from 0 to 1000000: wait inf","line":6})",
             R"({"t":0,"error":"wait takes a number of seconds from 0 to 1000000: wait nan","line":7})",
             R"({"t":0,"error":"store int takes a whole number: store int Set 99999999999999999999","line":8})",
             R"({"t":0.02,"frame":2,"scene":"Driver","elements":{"mark":{"shown":true,"visible":true,"kind":"image","enabled":false,"scale":[1.0,1.0,1.0]}},"store":{}})"}},
        Case{"LoadHappensAtTheEndOfTheNextFrame",
             "load Driver\nframes 1",
             {R"({"t":0.01,"event":"ad","op":"release"})", R"({"t":0.01,"event":"ad","op":"init"})",
              R"({"t":0.01,"event":"ad","op":"create"})", R"({"t":0.01,"event":"ad","op":"load"})",
              R"({"t":0.01,"event":"scene","name":"Driver"})"}},
        Case{
            "MissingSceneIsLoggedAndTheOldOneStays",
            "load Nowhere\nframes 1\ndump mark",
            {R"j({"t":0.01,"event":"log","line":")j" KESTRELMARK_FIXTURES_DIR
             R"j(/Nowhere.json: cannot be read (scene \"Nowhere\")"})j",
             R"({"t":0.01,"frame":1,"scene":"Driver","elements":{"mark":{"shown":true,"visible":true,"kind":"image","enabled":false,"scale":[1.0,1.0,1.0]}},"store":{}})"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ScriptDriver, ScriptThatCannotBeReadExitsWithTwo) {
    std::string command =
        std::string(KESTRELMARK_BINARY) + " --headless --script /nonexistent/script.txt 2>/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(ScriptDriver, FullDumpListsEveryElementAndUnnamedOnesByPath) {
    DriverRun run = runDriver("dump");
    ASSERT_EQ(run.lines.size(), opening.size() + 1);
    const Json& elements = run.lines.back()["elements"];
    for (const char* name : {"driver", "opener", "locked", "nameInput", "caption", "mark", "cells", "cells.0",
                             "cells.0.0", "cells.1", "under", "card", "closer", "inter"})
        EXPECT_TRUE(elements.contains(name)) << name;
    EXPECT_EQ(elements.size(), 14u);
}

TEST(ScriptDriver, StoreOptionKeepsCommittedWritesBetweenRuns) {
    std::string store = (std::filesystem::temp_directory_path() /
                         ("kestrelmark-driver-" + std::to_string(::getpid()) + ".db"))
                            .string();
    std::filesystem::remove(store);
    runDriver("store int Set 7\nframes 1", "--scene Driver --store " + store);
    DriverRun again = runDriver("dump mark", "--scene Driver --store " + store);
    ASSERT_FALSE(again.lines.empty());
    EXPECT_EQ(again.lines.back()["store"]["Set"], 7);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store + suffix);
}

// On this platform, as on a desktop, Escape is the back key: on the first page it asks
// whether to quit.
TEST(ScriptDriver, EscapeIsTheBackKey) {
    testing_support::World world;
    app::record::reset(world.store);
    world.open("MainMenu");
    world.script("frames 1\nkey Escape\nframes 1");
    EXPECT_TRUE(world.visible("confirmationScreen"));
    EXPECT_FALSE(world.runtime->backKeyDown());
    world.script("key Escape down\nframes 2");
    EXPECT_TRUE(world.runtime->backKeyDown());
    world.script("key Escape up");
    EXPECT_FALSE(world.runtime->backKeyDown());
}

}  // namespace

namespace {

// Counts the drawings, and notes the caption's text as each one drew it.
class CountingRenderer final : public engine::Renderer {
public:
    engine::Rect coverage(const engine::Element& e) override { return e.worldRect(); }
    void draw(const std::vector<const engine::Scene*>& layers, const engine::DamageRegion&) override {
        ++draws;
        for (const engine::Scene* layer : layers)
            if (const engine::Element* card = layer->find("card")) cardShown = card->visible();
    }
    engine::RgbImage readScreen() override { return engine::RgbImage(1, 1); }
    int draws = 0;
    bool cardShown = false;
};

struct DrawingCase {
    const char* name;
    const char* script;
    int draws;
    std::vector<bool> cardShownInScreenshots;
};

class ScriptDriverDrawing : public ::testing::TestWithParam<DrawingCase> {};

// The driver reads on to the next line that surely runs a frame, and a frame's picture is
// drawn only when a screenshot before that line reads it; what it shows is the picture of
// the last frame, whatever lines came between.
TEST_P(ScriptDriverDrawing, DrawsOnlyThePicturesThatAScreenshotReads) {
    testing_support::World world{KESTRELMARK_FIXTURES_DIR};
    CountingRenderer renderer;
    world.runtime->setRenderer(&renderer);
    world.runtime->setDrawing(engine::Runtime::Drawing::WhenRead);
    std::vector<bool> shown;
    world.driver->setPngWriter([&](const engine::RgbImage&, const std::string&) {
        shown.push_back(renderer.cardShown);
        return engine::success();
    });
    world.open("Driver");
    std::istringstream script(GetParam().script);
    world.driver->run(script);
    EXPECT_TRUE(world.errors().empty()) << world.errors().front().dump();
    EXPECT_EQ(renderer.draws, GetParam().draws);
    EXPECT_EQ(shown, GetParam().cardShownInScreenshots);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptDriverDrawing,
    ::testing::Values(
        DrawingCase{"noScreenshotNoDrawing", "frames 5\ntap opener\nframes 5\ntap closer\nwait 1\n", 0, {}},
        DrawingCase{"aScreenshotDrawsOnce",
                    "frames 5\ntap opener\nframes 5\nscreenshot a.png\nframes 5\n",
                    1,
                    {true}},
        // The tap comes after the last frame: the picture is the one from before it.
        DrawingCase{
            "aTapBeforeTheScreenshotIsNotInIt", "frames 5\ntap opener\nscreenshot a.png\n", 1, {false}},
        DrawingCase{"linesThatRunNoFrameAreLookedPast",
                    "frames 5\ntap opener\nframes 0\nwait 0\n# note\nscreenshot a.png\n",
                    1,
                    {false}},
        DrawingCase{"twoScreenshotsOfOnePicture",
                    "tap opener\nframes 1\nscreenshot a.png\ntap closer\nscreenshot b.png\n",
                    1,
                    {true, true}},
        DrawingCase{
            "aScreenshotBeforeAnyFrameReadsNothingDrawn", "screenshot a.png\nframes 1\n", 0, {false}}),
    [](const ::testing::TestParamInfo<DrawingCase>& info) {
        return testing_support::caseName(info.param.name);
    });

TEST(ScriptDriver, LinesReadAheadKeepTheirNumbersInErrors) {
    testing_support::World world{KESTRELMARK_FIXTURES_DIR};
    world.open("Driver");
    std::istringstream script("frames 1\nbogus\n\nframes 1\nscreenshot\nwhat\n");
    world.driver->run(script);
    std::vector<int> lines;
    for (auto& e : world.errors()) lines.push_back(e["line"]);
    EXPECT_EQ(lines, (std::vector<int>{2, 5, 6}));
}

}  // namespace
