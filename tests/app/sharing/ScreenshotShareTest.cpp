#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/sharing/shareApp.h"
#include "app/sharing/shareAppScore.h"
#include "tests/app/sharing/ShareWorld.h"

using namespace share_testing;

namespace {

constexpr int frameCap = 1000;

struct ScreenshotShareTest : ::testing::Test {
    shareAppScore& score() { return *world.el("shareDetails").findComponent<shareAppScore>(); }
    shareApp& menuShare() { return *world.el("shareImage").findComponent<shareApp>(); }
    double now() const { return w.world.runtime->now(); }

    // Opens the result screen and shares it: after this the share request has been made
    // and the share sheet's own focus notice waits for the next frame.
    void shareResult() {
        world.open("Result");
        world.script("frames 1\ntap shareBtnOnFinal\nframes 1");
        ASSERT_EQ(w.shares().size(), 1u);
        sharedAt = now();
    }
    // Runs frames until the virtual clock reaches `t`.
    void runTo(double t) {
        for (int i = 0; i < frameCap && now() < t - 1e-9; ++i) world.driver->runFrames(1);
    }
    // Runs frames until the share panel is hidden; returns when, or nothing within the cap.
    std::optional<double> timeClosed(const std::string& panel) {
        for (int i = 0; i < frameCap; ++i) {
            if (!world.visible(panel)) return now();
            world.driver->runFrames(1);
        }
        return std::nullopt;
    }

    ShareWorld w;
    testing_support::World& world = w.world;
    double sharedAt = 0;
};

TEST_F(ScreenshotShareTest, CapturesAtTheEndOfTheFrameWithoutTheButtonsHiddenInTheSameStep) {
    w.paint();
    world.open("Result");
    world.script("frames 1\ntap shareBtnOnFinal");
    std::int64_t tapped = world.runtime->frameCount();
    EXPECT_TRUE(score().isProcessing());
    EXPECT_TRUE(w.shares().empty()) << "nothing is captured before the frame has been drawn";

    world.script("frames 1");
    std::string frame = std::to_string(tapped + 1);
    ASSERT_GE(w.renderer->journal.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(w.renderer->journal.end() - 2, w.renderer->journal.end()),
              (std::vector<std::string>{"draw " + frame, "read " + frame}));

    ASSERT_EQ(w.shares().size(), 1u);
    sim::Json share = w.shares()[0];
    EXPECT_EQ(share["path"], w.screenshotPath());
    EXPECT_EQ(share["subject"], "Tap the square");
    EXPECT_EQ(share["text"], expectedShareMessage());
    EXPECT_EQ(score().shareSubject(), "Kestrelmark App");
    EXPECT_EQ(score().shareMessage(), expectedShareMessage());

    auto png = testing_support::loadPng(w.screenshotPath());
    ASSERT_TRUE(png.ok()) << png.error().message;
    EXPECT_FALSE(png.value().hasAlpha);
    const engine::RgbImage& picture = png.value().image;
    ASSERT_EQ(picture.width, ShareWorld::screen.width);
    ASSERT_EQ(picture.height, ShareWorld::screen.height);
    EXPECT_EQ(pixel(picture, 25, 61), card) << "the main-menu button is not in the picture";
    EXPECT_EQ(pixel(picture, 103, 61), card) << "the share button is not in the picture";
    EXPECT_EQ(pixel(picture, 64, 30), go) << "the share panel is";
    EXPECT_TRUE(world.log.events("intent").empty()) << "no Android intent inside the editor";
}

TEST_F(ScreenshotShareTest, ClosingShowsTheMainMenuButtonThenTheShareButtonAndHidesThePanel) {
    shareResult();
    w.enables.clear();
    auto closed = timeClosed("shareDetails");
    ASSERT_TRUE(closed.has_value());
    EXPECT_NEAR(*closed, sharedAt + 0.1, 1e-9) << "0.1 s after the sheet took the focus";
    EXPECT_EQ(w.enables, (std::vector<std::string>{"mainMenuBtnOnFinal enable", "shareBtnOnFinal enable"}));
    EXPECT_FALSE(score().isProcessing());
    EXPECT_FALSE(score().isFocus());
    EXPECT_EQ(score().stepCount(), 0u);
}

TEST_F(ScreenshotShareTest, WithoutARendererThePictureIsBlankAtTheScreenSize) {
    world.sim.device.setScreenSize({40, 30});
    shareResult();
    auto png = testing_support::loadPng(w.screenshotPath());
    ASSERT_TRUE(png.ok()) << png.error().message;
    EXPECT_FALSE(png.value().hasAlpha);
    EXPECT_EQ(png.value().image.width, 40);
    EXPECT_EQ(png.value().image.height, 30);
    EXPECT_EQ(png.value().image.pixels, std::vector<std::uint8_t>(40 * 30 * 3, 0));
}

TEST_F(ScreenshotShareTest, WithoutACacheFolderNoPictureIsWrittenAndTheShareGoesOn) {
    // The process runs in the (empty) scratch folder, where a bare file name would land.
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(w.cache);
    world.sim.device.setCachePath("");
    shareResult();
    std::filesystem::current_path(before);

    EXPECT_TRUE(std::filesystem::is_empty(w.cache));
    EXPECT_EQ(w.shares()[0]["path"], "");
    std::vector<sim::Json> logs = world.log.events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["line"], "no temporary cache folder: the screenshot is not saved");
}

TEST_F(ScreenshotShareTest, ASecondRequestWhileAShareIsOpenDoesNothing) {
    world.open("Menu");
    world.script("tap shareClick\nwait 0.5");
    ASSERT_EQ(w.shares().size(), 1u);
    ASSERT_TRUE(w.holdSheetFocus());

    menuShare().ShareScreenshot();
    menuShare().OnShareButtonClick();
    world.script("tap shareClick\nwait 1");
    EXPECT_EQ(w.shares().size(), 1u);
    EXPECT_TRUE(menuShare().isProcessing());
    EXPECT_TRUE(world.visible("shareImage")) << "the panel stays until the focus changes";

    // Once closed, the next showing shares again.
    world.script("focus lost\nwait 0.1");
    EXPECT_FALSE(world.visible("shareImage"));
    world.script("tap shareClick\nwait 0.5");
    EXPECT_EQ(w.shares().size(), 2u);
}

struct Notice {
    double after;  // seconds after the share request
    bool focused;
};

struct FocusCase {
    const char* name;
    std::vector<Notice> notices;
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class FocusNoticeTest : public ScreenshotShareTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusNoticeTest, TheClosingStepRunsOnceATenthOfASecondAfterTheFirstNotice) {
    shareResult();
    ASSERT_TRUE(w.holdSheetFocus());
    w.enables.clear();
    const std::vector<Notice>& notices = GetParam().notices;
    std::optional<double> first;
    for (const Notice& n : notices) {
        runTo(sharedAt + n.after);
        if (!first) first = now();
        world.runtime->notifyFocus(n.focused);
    }
    auto closed = timeClosed("shareDetails");
    ASSERT_TRUE(closed.has_value());
    EXPECT_NEAR(*closed, *first + 0.1, 1e-9);
    world.script("wait 1");

    EXPECT_EQ(w.enables, (std::vector<std::string>{"mainMenuBtnOnFinal enable", "shareBtnOnFinal enable"}));
    EXPECT_FALSE(score().isProcessing());
    EXPECT_EQ(score().isFocus(), notices.back().focused) << "the last notice's state is kept";
    EXPECT_EQ(score().stepCount(), 0u) << "hiding the panel ended the other closing steps";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FocusNoticeTest,
    ::testing::Values(FocusCase{"lost", {{0, false}}},
                      FocusCase{"lostAndRegainedBeforeTheSameFrame", {{0, false}, {0, true}}},
                      FocusCase{"lostRegainedLostApart", {{0, false}, {0.05, true}, {0.08, false}}},
                      FocusCase{"regainedLate", {{0.3, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntentCase {
    const char* name;
    bool device;
    std::optional<double> focusLostAfter;  // nothing: the focus never goes
    bool chooser;
};

void PrintTo(const IntentCase& c, std::ostream* out) { *out << c.name; }

class AndroidIntentTest : public ScreenshotShareTest, public ::testing::WithParamInterface<IntentCase> {};

TEST_P(AndroidIntentTest, ChooserOnlyOnADeviceAndOnlyIfTheFocusStaysHalfASecond) {
    const IntentCase& c = GetParam();
    world.sim.device.setIsDevice(c.device);
    shareResult();
    // The sheet's own notice comes at once; a slower sheet takes the focus later or never.
    if (c.focusLostAfter != 0.0) {
        ASSERT_TRUE(w.holdSheetFocus());
    }
    if (c.focusLostAfter && *c.focusLostAfter > 0) {
        runTo(sharedAt + *c.focusLostAfter);
        world.runtime->notifyFocus(false);
    }
    runTo(sharedAt + 1.5);

    const auto& started = world.sim.android.started();
    ASSERT_EQ(started.size(), c.chooser ? 1u : 0u);
    ASSERT_EQ(world.log.events("intent").size(), started.size());
    if (!c.focusLostAfter) {
        EXPECT_TRUE(score().isProcessing()) << "the job waits for the focus";
        EXPECT_TRUE(world.visible("shareDetails"));
    }
    if (!c.chooser) return;

    const platform::AndroidChooser& chooser = started[0];
    EXPECT_EQ(chooser.title, "Share your high score");
    EXPECT_EQ(chooser.intent.action, "android.intent.action.SEND");
    EXPECT_EQ(chooser.intent.type, "image/png");
    using Extra = std::pair<std::string, std::string>;
    EXPECT_EQ(chooser.intent.extras,
              (std::vector<Extra>{{"android.intent.extra.STREAM",
                                   "content://com.kestrelmark.app.fileprovider/cache/shared%20img.png"},
                                  {"android.intent.extra.SUBJECT", "Kestrelmark App"},
                                  {"android.intent.extra.TEXT", expectedShareMessage()}}));
    EXPECT_EQ(chooser.intent.flags, (std::vector<std::string>{"FLAG_GRANT_READ_URI_PERMISSION"}));
    EXPECT_NEAR(world.log.events("intent")[0]["t"].get<double>(), sharedAt + 0.5, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, AndroidIntentTest,
                         ::testing::Values(IntentCase{"editorNeverBuildsOne", false, std::nullopt, false},
                                           IntentCase{"sheetTakesTheFocusAtOnce", true, 0.0, false},
                                           IntentCase{"focusGoesWithin0_4s", true, 0.39, false},
                                           IntentCase{"focusGoesAfter0_4s", true, 0.41, true},
                                           IntentCase{"focusNeverGoes", true, std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenshotShareTest, BothComponentsReplaceTheSameFile) {
    w.paint();
    shareResult();
    world.script("wait 0.2");
    world.open("Menu");
    world.script("tap shareClick\nwait 0.6");
    auto shares = w.shares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[1]["path"], shares[0]["path"]);
    auto png = testing_support::loadPng(w.screenshotPath());
    ASSERT_TRUE(png.ok()) << png.error().message;
    EXPECT_EQ(pixel(png.value().image, 30, 40), navy) << "the menu's picture, not the result screen's";
}

TEST_F(ScreenshotShareTest, APictureThatCannotBeEncodedStillReplacesTheFileAndShares) {
    shareResult();
    ASSERT_GT(std::filesystem::file_size(w.screenshotPath()), 0u);
    world.script("wait 0.2");
    world.sim.device.setPngEncoder(nullptr);
    world.script("tap shareBtnOnFinal\nframes 1");
    EXPECT_EQ(w.shares().size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(w.screenshotPath()), 0u) << "no earlier screenshot goes out";
}

}  // namespace
