// The real desktop app in a real X server (Xvfb), driven with real X input events from
// xdotool: clicks at the positions of named elements, typing, Escape and the scoreboard's keys. What the
// window shows is read back from the X server and compared, element by element, with the same scene driven
// the same way on the simulated backend and drawn offscreen by the same renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/MatchRecord.h"
#include "backends/desktop/DesktopShareSheet.h"
#include "backends/desktop/PngCodec.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteStore.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "tests/desktop/DesktopProcess.h"
#include "tests/desktop/TestFonts.h"
#include "tests/support/World.h"

namespace {

using namespace desktop_testing;

const engine::Color accent{0xff, 0x8a, 0x1f, 255};

// How far two pictures differ inside a canvas rect: the mean over its pixels and channels.
double difference(const engine::RgbImage& a, const engine::RgbImage& b, engine::Rect r) {
    if (a.width != b.width || a.height != b.height) return 255;
    long total = 0, count = 0;
    int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    int x1 = std::min(a.width, static_cast<int>(r.x + r.w)),
        y1 = std::min(a.height, static_cast<int>(r.y + r.h));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3 + c;
                total += std::abs(a.pixels[i] - b.pixels[i]);
                ++count;
            }
    return count ? static_cast<double>(total) / count : 255;
}

class DesktopAppUnderXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool"))
            GTEST_SKIP()
                << "Xvfb and xdotool are needed to drive the real window (apt-get install xvfb xdotool)";
        xvfb = std::make_unique<Xvfb>();
        ASSERT_TRUE(xvfb->ready()) << "Xvfb did not start";

        // The store as the splash leaves it, so that the test can start at the setup scene.
        std::string store = (scratch.path / "settings.db").string();
        {
            auto opened = desktop::SqliteStore::open(store, nullptr);
            ASSERT_TRUE(opened.ok()) << opened.error().message;
            app::record::reset(*opened.value());
            ASSERT_TRUE(opened.value()->commit().ok());
        }
        app::record::reset(world.store);

        Environment env = {{"DISPLAY", xvfb->display()},
                           {"XDG_DATA_HOME", (scratch.path / "data").string()},
                           {"XDG_CACHE_HOME", (scratch.path / "cache").string()},
                           {"XDG_STATE_HOME", (scratch.path / "state").string()},
                           {"XDG_CONFIG_HOME", (scratch.path / "config").string()},
                           {"SDL_AUDIODRIVER", "dummy"},
                           {"SDL_VIDEODRIVER", std::nullopt},
                           {"SDL_RENDER_DRIVER", renderDriver},
                           {"WAYLAND_DISPLAY", std::nullopt}};
        app = std::make_unique<Process>(
            std::vector<std::string>{KESTRELMARK_BINARY, "--scene", "MainMenu", "--store", store, "--network",
                                     "on", "--date", "2026-12-22"},
            env, scratch.path);
        ASSERT_TRUE(app->started());
        std::string found =
            xdotool(xvfb->display(), {"search", "--sync", "--name", "^Kestrelmark$"}, scratch.path);
        window = std::strtoul(found.c_str(), nullptr, 10);
        ASSERT_NE(window, 0u) << "no window appeared; the app said:\n" << app->err();

        ASSERT_NE(testFonts(), nullptr);
        auto made = desktop::SdlRenderer::offscreen({1280, 720}, *testFonts());
        ASSERT_TRUE(made.ok());
        expected = std::move(made.value());
        world.runtime->setRenderer(expected.get());
        world.open("MainMenu");
    }
    void TearDown() override {
        if (!app) return;
        app->stop();
        if (HasFailure()) std::cerr << "the app said:\n" << app->err();
    }

    // What the simulated app would show now.
    engine::RgbImage expectedPicture() {
        expected->setFocusedInput(world.runtime->focusedInput());
        world.runtime->damageWhole();
        world.runtime->runFrame(10'000);
        return expected->readScreen();
    }
    engine::RgbImage screen() { return grabWindow(xvfb->display(), window); }

    // Waits (a few seconds at most) until every named element looks in the window as it
    // looks in the simulated app.
    ::testing::AssertionResult shows(const std::vector<std::string>& names) {
        engine::RgbImage want = expectedPicture();
        std::string worst;
        engine::RgbImage got;
        for (int attempt = 0; attempt < 120; ++attempt) {
            got = screen();
            worst.clear();
            for (const std::string& n : names) {
                double d = difference(got, want, world.el(n).worldRect());
                if (d > 2.0) worst += " " + n + " (differs by " + std::to_string(d) + ")";
            }
            if (worst.empty()) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Both pictures stay behind for a look.
        fs::path folder = fs::temp_directory_path();
        EXPECT_TRUE(desktop::savePng(got, (folder / "kestrelmark-xvfb-window.png").string()).ok());
        EXPECT_TRUE(desktop::savePng(want, (folder / "kestrelmark-xvfb-expected.png").string()).ok());
        return ::testing::AssertionFailure()
               << "the window does not show" << worst << "; see kestrelmark-xvfb-window.png and "
               << "kestrelmark-xvfb-expected.png in " << folder.string();
    }

    // A real click at a point of the window.
    void clickAt(engine::Point p) {
        xdotool(xvfb->display(),
                {"mousemove", "--window", std::to_string(window), std::to_string(static_cast<int>(p.x)),
                 std::to_string(static_cast<int>(p.y)), "click", "1"},
                scratch.path);
    }
    // A real click at the centre of a named element, and the same tap in the simulation, once
    // the window shows the element as the simulation does (a page's look as a whole can match
    // while a button that has just come up is still missing).
    void click(const std::string& name) {
        EXPECT_TRUE(shows({name})) << "before the click on " << name;
        clickAt(world.el(name).worldRect().centre());
        world.script("tap " + name + "\nwait 0.7");
    }
    // Waits (ten seconds at most) until the window shows this colour at this point.
    bool colourAppears(engine::Point p, engine::Color c) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            engine::RgbImage s = screen();
            if (s.width > p.x && s.height > p.y) {
                const std::uint8_t* px =
                    &s.pixels[(static_cast<std::size_t>(p.y) * s.width + static_cast<int>(p.x)) * 3];
                if (px[0] == c.r && px[1] == c.g && px[2] == c.b) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Closes the house advert by its close button, once the button takes taps: for its first
    // moment the advert takes none, and draws its buttons faded.
    void closeAdvert() {
        const engine::Point close = shared::HouseAdvertSdk::closeButtonRect.centre();
        ASSERT_TRUE(colourAppears({close.x, close.y + 34}, {0x1f, 0x35, 0x52, 255}))
            << "the close button stays faded";
        clickAt(close);
    }
    void type(const std::string& name, const std::string& text) {
        // xdotool types a letter the keyboard map lacks (the ë) by binding a spare key to it
        // for the moment of the press; the pause lets the app read the key before it is unbound.
        xdotool(xvfb->display(), {"type", "--delay", "150", text}, scratch.path);
        world.script("type " + name + " " + text);
    }
    void back() {
        xdotool(xvfb->display(), {"key", "Escape"}, scratch.path);
        world.script("key back\nwait 1.1");
    }

    // The renderer SDL is asked for by name; none: the one the app picks itself.
    std::optional<std::string> renderDriver;
    Scratch scratch{"xvfb"};
    testing_support::World world;
    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Process> app;
    unsigned long window = 0;
    std::unique_ptr<desktop::SdlRenderer> expected;
};

TEST_F(DesktopAppUnderXvfbTest, SetUpAMatchAndScoreItsFirstPoints) {
    ASSERT_TRUE(shows({"nameScreen"}));
    engine::RgbImage first = screen();
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 720);

    click("editText1");
    type("editText1", "Zo\xc3\xab");
    click("editText2");
    type("editText2", "Bob");
    ASSERT_TRUE(shows({"editText1", "editText2", "OnReadyClick"}));

    // Five seconds after the scene opened, the house advert covers the window; only its
    // close button takes it away.
    engine::Rect card = shared::HouseAdvertSdk::cardRect;
    ASSERT_TRUE(colourAppears({card.x + 30, card.y + 42}, accent)) << "no advert came up (its badge)";
    closeAdvert();
    ASSERT_TRUE(shows({"nameScreen"}));

    // Each step waits for the window to show what the simulated app shows before the next,
    // as an umpire looks before tapping again.
    struct Step {
        const char* tap;
        const char* page;
    };
    auto run = [&](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            click(s.tap);
            if (world.runtime->scene()->name() == "MainMenu") {
                ASSERT_TRUE(shows({s.page})) << "after " << s.tap;
            }
        }
    };
    run({{"OnReadyClick", "matchScreen"}});
    // Escape is the back key: one page back, the names as they were typed.
    back();
    ASSERT_TRUE(shows({"nameScreen"}));
    run({{"OnReadyClick", "matchScreen"},
         {"singleMatchClick", "matchScreen"},
         {"matchOkBtn", "tossScreen"},
         {"Team1TossClick", "tossScreen"},
         {"tossOkBtn", "choice1Screen"},
         {"choice1ServeClick", "choice1Screen"},
         {"choice1OkBtn", "choice2Screen"},
         {"choice2ReceiverClick", "choice2Screen"},
         {"choice2OkBtn", ""}});
    ASSERT_EQ(world.runtime->scene()->name(), "GamePlay");
    const std::vector<std::string> board = {"team1Name", "team2Name", "team1ScoreText", "team2ScoreText",
                                            "serveTxtA", "serveTxtB", "team1Minus",     "team2Minus"};
    ASSERT_TRUE(shows(board));

    for (const char* add : {"team1Add", "team1Add", "team2Add"}) {
        click(add);
        ASSERT_TRUE(shows(board)) << "after " << add;
    }
    EXPECT_EQ(world.text("team1ScoreText"), "2");
    EXPECT_EQ(world.text("team2ScoreText"), "1");

    // Real keys score as the taps do: a clicker's PageDown for the side on the right, then
    // Backspace takes that point back; a typed "?" lists the keys.
    auto press = [&](const char* xKey, const std::string& line) {
        xdotool(xvfb->display(), {"key", xKey}, scratch.path);
        world.script(line + "\nwait 0.7");
    };
    press("Next", "key PageDown");
    ASSERT_TRUE(shows(board)) << "after PageDown";
    EXPECT_EQ(world.text("team2ScoreText"), "2");
    press("BackSpace", "key Backspace");
    ASSERT_TRUE(shows(board)) << "after Backspace";
    EXPECT_EQ(world.text("team2ScoreText"), "1");
    xdotool(xvfb->display(), {"type", "?"}, scratch.path);
    world.script("key ?\nwait 0.2");
    ASSERT_TRUE(world.visible("keyHelp"));
    EXPECT_TRUE(shows({"keyHelp"}));
}

TEST_F(DesktopAppUnderXvfbTest, ShareTheMenuThroughTheShareSheetAndComeBack) {
    ASSERT_TRUE(shows({"nameScreen"}));
    click("shareClick");
    // The sheet comes up over the app with the picture it was given; the app's share panel,
    // told that the focus went, hides itself behind it.
    engine::Rect sheet = desktop::DesktopShareSheet::cardRect;
    engine::Point done{sheet.x + sheet.w - 40 - 120, sheet.y + 432 + 40};
    ASSERT_TRUE(colourAppears({done.x - 100, done.y - 30}, accent)) << "no share sheet came up";
    fs::path picture = scratch.path / "cache" / "kestrelmark" / "shared img.png";
    auto decoded = desktop::loadPng(picture.string());
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded.value().image.width, 1280);
    EXPECT_EQ(decoded.value().image.height, 720);
    EXPECT_FALSE(decoded.value().hasAlpha);

    clickAt(done);
    world.script("share close\nwait 0.3");
    EXPECT_FALSE(world.visible("shareImage"));
    EXPECT_TRUE(shows({"nameScreen", "shareImage"}));
}

// Quitting (the window manager's close, or SIGTERM, both SDL's quit event) while the house
// advert covers the window: the advert is released as the runtime goes, and the app ends
// cleanly, without reaching the runtime from the advert's callbacks.
TEST_F(DesktopAppUnderXvfbTest, QuitsCleanlyWithAnAdvertShown) {
    engine::Rect card = shared::HouseAdvertSdk::cardRect;
    ASSERT_TRUE(colourAppears({card.x + 30, card.y + 42}, accent)) << "no advert came up (its badge)";
    ASSERT_EQ(kill(app->pid(), SIGTERM), 0);
    EXPECT_EQ(app->wait(10), 0) << "the app died instead of ending; it said:\n" << app->err();
}

// A window resized while the app runs lays the scene out on the canvas of its shape, undistorted
// (filled from 16 : 9 to 22 : 9, letterboxed beyond), as a window given that size at the start
// does: the same picture as the renderer draws offscreen at that size. Both ways of drawing: straight into
// the window, and (a renderer named by SDL_RENDER_DRIVER) into a picture of its own that is then shown.
class ResizedWindow : public DesktopAppUnderXvfbTest, public ::testing::WithParamInterface<const char*> {
protected:
    ResizedWindow() {
        if (*GetParam()) renderDriver = GetParam();
    }
};

TEST_P(ResizedWindow, TakesTheCanvasOfItsShape) {
    ASSERT_TRUE(shows({"nameScreen"}));
    // The house advert that comes up first goes, so that both pictures show the page.
    engine::Rect card = shared::HouseAdvertSdk::cardRect;
    ASSERT_TRUE(colourAppears({card.x + 30, card.y + 42}, accent)) << "no advert came up (its badge)";
    closeAdvert();
    ASSERT_TRUE(shows({"nameScreen"}));
    for (engine::Size size : {engine::Size{1000, 800}, engine::Size{1400, 620}, engine::Size{1400, 500}}) {
        xdotool(
            xvfb->display(),
            {"windowsize", std::to_string(window), std::to_string(size.width), std::to_string(size.height)},
            scratch.path);
        auto drawn = desktop::SdlRenderer::offscreen(size, *testFonts());
        ASSERT_TRUE(drawn.ok());
        world.runtime->setCanvas(engine::canvasFor(size));
        world.runtime->setRenderer(drawn.value().get());
        world.runtime->damageWhole();
        world.runtime->runFrame(10'000);
        engine::RgbImage want = drawn.value()->readScreen();
        world.runtime->setRenderer(expected.get());
        engine::RgbImage got;
        double d = 255;
        for (int attempt = 0; attempt < 100 && d > 2.0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            got = screen();
            d = difference(got, want,
                           {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)});
        }
        if (d > 2.0) {
            fs::path folder = fs::temp_directory_path();
            EXPECT_TRUE(desktop::savePng(got, (folder / "kestrelmark-xvfb-resized.png").string()).ok());
            EXPECT_TRUE(
                desktop::savePng(want, (folder / "kestrelmark-xvfb-resized-expected.png").string()).ok());
        }
        EXPECT_LE(d, 2.0) << size.width << "x" << size.height
                          << ": the window differs from the picture of its canvas; see "
                          << "kestrelmark-xvfb-resized*.png in " << fs::temp_directory_path().string();
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, ResizedWindow, ::testing::Values("", "software"),
                         [](const auto& info) { return std::string(*info.param ? info.param : "chosen"); });

}  // namespace
