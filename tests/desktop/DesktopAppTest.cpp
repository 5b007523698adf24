// The desktop app as a process: its options, and what it says when the machine lacks a
// font, a display or an audio device. The window runs on SDL's offscreen video driver
// here, so no X server is needed (DesktopAppUnderXvfbTest drives a real one).

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/desktop/PngCodec.h"
#include "tests/desktop/DesktopProcess.h"

namespace {

using namespace desktop_testing;

class DesktopAppTest : public ::testing::Test {
protected:
    // Every file the app writes goes under the scratch folder.
    Environment quiet(Environment extra = {}) {
        Environment env = {{"XDG_DATA_HOME", (scratch.path / "data").string()},
                           {"XDG_CACHE_HOME", (scratch.path / "cache").string()},
                           {"XDG_STATE_HOME", (scratch.path / "state").string()},
                           {"XDG_CONFIG_HOME", (scratch.path / "config").string()},
                           {"SDL_VIDEODRIVER", "offscreen"},
                           {"SDL_AUDIODRIVER", "dummy"}};
        for (auto& [k, v] : extra) env[k] = v;
        return env;
    }
    std::vector<std::string> app(std::vector<std::string> args) {
        std::vector<std::string> argv = {KESTRELMARK_BINARY, "--scenes", KESTRELMARK_FIXTURES_DIR, "--scene",
                                         "Desk"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    std::string png(const char* name) { return (scratch.path / name).string(); }
    std::string emptyFontConfig() {
        fs::path p = scratch.path / "fonts.conf";
        std::ofstream(p) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                            "\"fonts.dtd\">\n<fontconfig></fontconfig>\n";
        return p.string();
    }
    static int countLines(const std::string& text, const std::string& containing) {
        int n = 0;
        std::stringstream lines(text);
        for (std::string l; std::getline(lines, l);) n += l.find(containing) != std::string::npos;
        return n;
    }

    Scratch scratch{"desktop-app"};
};

TEST_F(DesktopAppTest, HelpListsEveryOption) {
    Finished f = runToEnd({KESTRELMARK_BINARY, "--help"}, {}, scratch.path);
    EXPECT_EQ(f.code, 0);
    for (const char* option :
         {"--headless", "--script", "--scene", "--store", "--frame", "--date", "--size", "--cache",
          "--device", "--scenes", "--network", "--always-redraw", "--screenshot-after", "--help"})
        EXPECT_NE(f.out.find(std::string("  ") + option + " "), std::string::npos) << option;
}

TEST_F(DesktopAppTest, AnOptionItDoesNotKnowIsRefusedWithTheUsage) {
    Finished f = runToEnd({KESTRELMARK_BINARY, "--network", "maybe"}, {}, scratch.path);
    EXPECT_EQ(f.code, 2);
    EXPECT_NE(f.err.find("--network needs on or off"), std::string::npos);
    EXPECT_NE(f.err.find("usage: kestrelmark"), std::string::npos);
}

TEST_F(DesktopAppTest, SavesTheWindowAfterTheSecondsAskedAndExits) {
    Finished f = runToEnd(app({"--size", "640x360", "--screenshot-after", "0.3", png("window.png")}), quiet(),
                          scratch.path);
    ASSERT_EQ(f.code, 0) << f.err;
    auto picture = desktop::loadPng(png("window.png"));
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    EXPECT_EQ(picture.value().image.width, 640);
    EXPECT_EQ(picture.value().image.height, 360);
    // The scene's own background in a corner: the canvas fills the window, drawn at half size.
    const std::uint8_t* corner = &picture.value().image.pixels[(5 * 640 + 5) * 3];
    EXPECT_EQ(corner[0], 0x0e);
    EXPECT_EQ(corner[1], 0x1a);
    EXPECT_EQ(corner[2], 0x2b);
    EXPECT_NE(f.err.find("first frame after"), std::string::npos);
}

// "N frames in S s, D of them drawn", as the app logs it when it ends.
struct FrameCount {
    int frames = -1;
    int drawn = -1;
};
FrameCount framesOf(const std::string& err) {
    FrameCount c;
    std::size_t at = err.find(" frames in ");
    if (at == std::string::npos) return c;
    std::size_t start = err.rfind(' ', at - 1);
    c.frames = std::atoi(err.c_str() + (start == std::string::npos ? 0 : start + 1));
    std::size_t comma = err.find(", ", at);
    if (comma != std::string::npos) c.drawn = std::atoi(err.c_str() + comma + 2);
    return c;
}

TEST_F(DesktopAppTest, TheLoopSleepsAndDrawsOnlyWhatChanged) {
    // A scene without delayed steps: the loop wakes ten times a second and draws it once.
    Finished idle = runToEnd(app({"--screenshot-after", "1.5", png("idle.png")}), quiet(), scratch.path);
    ASSERT_EQ(idle.code, 0) << idle.err;
    FrameCount c = framesOf(idle.err);
    ASSERT_GT(c.frames, 0) << idle.err;
    EXPECT_LE(c.frames, 25);
    EXPECT_LE(c.drawn, 2);
}

TEST_F(DesktopAppTest, AlwaysRedrawDrawsEveryFrame) {
    // Long enough for several frames even when start-up (audio above all) is slow on a busy machine.
    Finished busy =
        runToEnd(app({"--always-redraw", "--screenshot-after", "2", png("busy.png")}), quiet(), scratch.path);
    ASSERT_EQ(busy.code, 0) << busy.err;
    FrameCount c = framesOf(busy.err);
    ASSERT_GT(c.frames, 1) << busy.err;
    EXPECT_EQ(c.drawn, c.frames);
}

TEST_F(DesktopAppTest, KeepsItsFilesInTheUsersFolders) {
    Finished f = runToEnd(app({"--screenshot-after", "0.1", png("w.png")}), quiet(), scratch.path);
    ASSERT_EQ(f.code, 0) << f.err;
    EXPECT_TRUE(fs::exists(scratch.path / "data" / "kestrelmark" / "settings.db"));
    EXPECT_TRUE(fs::is_directory(scratch.path / "cache" / "kestrelmark"));
    std::string log = readFile(scratch.path / "state" / "kestrelmark" / "kestrelmark.log");
    EXPECT_NE(log.find("saved the window to"), std::string::npos);
}

TEST_F(DesktopAppTest, NoFontIsFatalAndNamesWhatIsMissing) {
    Finished f = runToEnd(app({}), quiet({{"FONTCONFIG_FILE", emptyFontConfig()}}), scratch.path);
    EXPECT_EQ(f.code, 1);
    EXPECT_NE(f.err.find("no font"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("DejaVu Sans"), std::string::npos);
    EXPECT_NE(f.err.find("fonts-dejavu-core"), std::string::npos);
}

TEST_F(DesktopAppTest, HeadlessWithoutAFontStillRunsItsScriptUndrawn) {
    fs::path script = scratch.path / "script.txt";
    std::ofstream(script) << "frames 2\nscreenshot " << png("h.png") << "\n";
    Finished f = runToEnd(app({"--headless", "--script", script.string()}),
                          quiet({{"FONTCONFIG_FILE", emptyFontConfig()}}), scratch.path);
    EXPECT_EQ(f.code, 0);
    EXPECT_NE(f.err.find("no font"), std::string::npos);
    EXPECT_NE(f.out.find("nothing is drawn"), std::string::npos);
}

TEST_F(DesktopAppTest, NoDisplayIsFatalAndSaysHowToRunWithoutOne) {
    Finished f = runToEnd(app({}),
                          quiet({{"SDL_VIDEODRIVER", std::nullopt},
                                 {"DISPLAY", std::nullopt},
                                 {"WAYLAND_DISPLAY", std::nullopt}}),
                          scratch.path);
    EXPECT_EQ(f.code, 1);
    EXPECT_NE(f.err.find("no display"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("--headless"), std::string::npos);
}

TEST_F(DesktopAppTest, NoAudioDeviceIsSaidOnceAndTheAppRunsSilent) {
    Finished f = runToEnd(app({"--screenshot-after", "0.5", png("silent.png")}),
                          quiet({{"SDL_AUDIODRIVER", "no-such-driver"}}), scratch.path);
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_EQ(countLines(f.err, "no audio device"), 1) << f.err;
    EXPECT_EQ(countLines(f.err, "the app runs silent"), 1);
    EXPECT_TRUE(fs::exists(png("silent.png")));
}

TEST_F(DesktopAppTest, TheHeadlessDriverDrawsWithTheSameRenderer) {
    fs::path script = scratch.path / "script.txt";
    std::ofstream(script) << "tap opener\nframes 1\nscreenshot " << png("headless.png") << "\n";
    Finished f = runToEnd(app({"--headless", "--size", "640x360", "--script", script.string()}), quiet(),
                          scratch.path);
    ASSERT_EQ(f.code, 0) << f.err;
    auto picture = desktop::loadPng(png("headless.png"));
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    ASSERT_EQ(picture.value().image.width, 640);
    // The card the tap showed, in the table's blue, at half scale.
    const std::uint8_t* card = &picture.value().image.pixels[(static_cast<std::size_t>(300) * 640 + 340) * 3];
    EXPECT_EQ(card[0], 0x1d);
    EXPECT_EQ(card[1], 0x5f);
    EXPECT_EQ(card[2], 0xa8);
}

// The live password given in the environment is taken out of it, and out of the block the
// process started with too: /proc/PID/environ, which any process of the same user reads, no
// longer shows it once the app is up.
TEST_F(DesktopAppTest, TheLivePasswordIsWipedFromTheProcesssEnvironmentBlock) {
    fs::path config = scratch.path / "config" / "kestrelmark";
    fs::create_directories(config);
    std::ofstream(config / "live.conf") << "url = mqtt://scorer@127.0.0.1:1/club/t1\n";
    Process running(app({}), quiet({{"KESTRELMARK_LIVE_PASSWORD", "correct horse battery"}}), scratch.path);
    ASSERT_TRUE(running.started());
    // The feed's first try comes after the environment was read.
    for (int i = 0;
         i < 1000 && running.err().find("live: cannot reach") == std::string::npos && !running.wait(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(running.err().find("live: cannot reach"), std::string::npos) << running.err();
    std::string environ = readFile("/proc/" + std::to_string(running.pid()) + "/environ");
    EXPECT_NE(environ.find("XDG_CONFIG_HOME="), std::string::npos) << "the app's own environment block";
    EXPECT_EQ(environ.find("correct horse battery"), std::string::npos);
}

// One copy of the app at a time on a store: a second is refused at its start, the desktop's
// and the headless driver's alike, while the export reads on; a kill leaves no lock behind.
TEST_F(DesktopAppTest, ASecondCopyOnTheSameStoreIsRefusedWhileTheExportReads) {
    const std::string store = (scratch.path / "data" / "kestrelmark" / "settings.db").string();
    Finished played = runToEnd({KESTRELMARK_BINARY, "--headless", "--date", "2026-12-22", "--store", store,
                                "--script", KESTRELMARK_SOURCE_DIR "/tests/fixtures/scripts/whole-app.txt"},
                               {}, scratch.path);
    ASSERT_EQ(played.code, 0) << played.err;

    Process first(app({}), quiet(), scratch.path);
    ASSERT_TRUE(first.started());
    // The lock's file names its holder once the lock is taken.
    const std::string holder = std::to_string(first.pid()) + "\n";
    for (int i = 0; i < 1000 && readFile(store + ".lock") != holder && !first.wait(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(readFile(store + ".lock"), holder) << first.err();

    const std::string refused =
        "kestrelmark: the store " + store + " is in use by another copy of the app (process " +
        std::to_string(first.pid()) +
        "): close that one first, or start this one on another file with --store FILE\n";
    Finished second = runToEnd(app({"--screenshot-after", "0.3", png("second.png")}), quiet(), scratch.path);
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(second.err, refused);
    EXPECT_FALSE(fs::exists(png("second.png"))) << "refused before its window opened";
    Finished driver = runToEnd({KESTRELMARK_BINARY, "--headless", "--store", store, "--script", "/dev/null"},
                               {}, scratch.path);
    EXPECT_EQ(driver.code, 2);
    EXPECT_EQ(driver.err, refused);

    Finished exported = runToEnd({KESTRELMARK_BINARY, "--export", "csv", "--store", store}, {}, scratch.path);
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_NE(exported.out.find("\r\n1,22-12-2026,"), std::string::npos) << exported.out;

    kill(first.pid(), SIGKILL);
    first.wait(5);
    Finished after = runToEnd(app({"--screenshot-after", "0.3", png("after.png")}), quiet(), scratch.path);
    EXPECT_EQ(after.code, 0) << "the kernel let go of the killed copy's lock: " << after.err;
}

// The live scores' config file, so that the app at a table needs no command line.
TEST_F(DesktopAppTest, TheLiveConfigFileStartsPublishingAndItsMarkShows) {
    fs::path config = scratch.path / "config" / "kestrelmark";
    fs::create_directories(config);
    // Nothing listens on port 1 of this machine: the app keeps trying, and scores on.
    std::ofstream(config / "live.conf") << "url = mqtt://scorer@127.0.0.1:1/club/t1\n";
    Finished f = runToEnd({KESTRELMARK_BINARY, "--scene", "GamePlay", "--size", "640x360",
                           "--screenshot-after", "1", png("live.png")},
                          quiet(), scratch.path);
    ASSERT_EQ(f.code, 0) << f.err;
    EXPECT_EQ(countLines(f.err, "live: cannot reach mqtt://scorer@127.0.0.1:1 ("), 1) << f.err;
    auto picture = desktop::loadPng(png("live.png"));
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    ASSERT_EQ(picture.value().image.width, 640);
    // The mark's dot, amber while it reconnects, in the bottom left corner (drawn at half size).
    const std::uint8_t* dot = &picture.value().image.pixels[(356 * 640 + 10) * 3];
    EXPECT_EQ(std::vector<int>(dot, dot + 3), (std::vector<int>{0xff, 0xb0, 0x3b}));

    std::ofstream(config / "live.conf") << "url = mqtt://scorer@127.0.0.1/club/t+1\n";
    Finished bad = runToEnd({KESTRELMARK_BINARY, "--scene", "GamePlay"}, quiet(), scratch.path);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(
        bad.err.find("live.conf:1: url needs mqtt[s]://[USER@]HOST[:PORT]/VENUE/TABLE: the table \"t+1\""),
        std::string::npos)
        << bad.err;
}

}  // namespace
