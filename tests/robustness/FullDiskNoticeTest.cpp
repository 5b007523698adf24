// A full disk under the SQLite store, as the script driver reports it and the screen shows it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteStore.h"
#include "tests/desktop/DesktopProcess.h"
#include "tests/desktop/TestFonts.h"
#include "tests/support/World.h"

namespace {

using desktop_testing::Scratch;
using engine::Color;
using engine::RgbImage;

Color at(const RgbImage& img, int x, int y) {
    const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
    return {p[0], p[1], p[2], 255};
}

// Pixels of the bottom strip (the notice's place) of each colour given.
struct Strip {
    int danger = 0, white = 0, page = 0;
};

Strip bottomStrip(const RgbImage& img) {
    Strip s;
    for (int y = 688; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            Color c = at(img, x, y);
            s.danger += c == Color{0xd6, 0x45, 0x45, 255};
            s.white += c == Color{0xff, 0xff, 0xff, 255};
            s.page += c == Color{0x0e, 0x1a, 0x2b, 255};
        }
    return s;
}

TEST(FullDiskNotice, TheDriverLogsItOnceAndTheScreenShowsItUntilThereIsRoomWhileDumpsStayAsTheyAre) {
    Scratch scratch("full-disk-notice");
    const std::string path = (scratch.path / "settings.db").string();
    auto opened = desktop::SqliteStore::open(path, {});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    desktop::SqliteStore& store = *opened.value();
    testing_support::World world(std::move(opened.value()), KESTRELMARK_FIXTURES_DIR);
    ASSERT_NE(desktop_testing::testFonts(), nullptr);
    auto renderer = desktop::SdlRenderer::offscreen({1280, 720}, *desktop_testing::testFonts());
    ASSERT_TRUE(renderer.ok()) << renderer.error().message;
    world.runtime->setRenderer(renderer.value().get());
    world.open("Driver");

    world.script("store str Team1Name ANN\nframes 2\ndump");
    const sim::Json saving = world.log.lines().back();
    const RgbImage before = renderer.value()->readScreen();
    ASSERT_TRUE(store.limitPages(1).ok());  // no room beyond the pages the file has
    world.script("store str Team2Name " + std::string(20'000, 'n') + "\nframes 300\ndump");
    const sim::Json full = world.log.lines().back();
    const RgbImage shown = renderer.value()->readScreen();
    ASSERT_TRUE(store.limitPages(1'000'000).ok());
    world.script("frames 2");
    const RgbImage after = renderer.value()->readScreen();

    std::vector<std::string> logged;
    for (const auto& event : world.log.events("log")) logged.push_back(event["line"]);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Scores are not being saved: settings store " + path + ": database or disk is full",
                          "Scores are being saved again"}));
    EXPECT_EQ(full["elements"], saving["elements"]) << "the notice is no element of the scene";

    Strip normal = bottomStrip(before);
    EXPECT_EQ(normal.page, 1280 * 32);
    Strip notice = bottomStrip(shown);
    EXPECT_GT(notice.danger, 1280 * 32 * 3 / 4);
    EXPECT_GT(notice.white, 300) << "the line's text";
    EXPECT_EQ(bottomStrip(after).page, 1280 * 32) << "gone once writing works again";
    EXPECT_EQ(at(shown, 640, 360), at(before, 640, 360)) << "the scene above the strip is drawn as before";
}

}  // namespace
