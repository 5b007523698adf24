#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/Png.h"
#include "tests/support/World.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

engine::Color pixel(const engine::RgbImage& image, engine::Point p) {
    std::size_t at = (static_cast<std::size_t>(p.y) * image.width + static_cast<std::size_t>(p.x)) * 3;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], 255};
}

bool near(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
}

// The real binary plays a match to its final result screen at a screen of 960 x 540, shares
// it, and saves the screen again once the share has closed. The shared picture is the whole
// screen at that size, with no alpha and without the screen's two buttons.
TEST(ResultShare, TheSharedPictureIsTheWholeScreenWithoutItsButtons) {
    fs::path work = fs::temp_directory_path() / ("kestrelmark-share-" + std::to_string(getpid()));
    fs::create_directories(work / "cache");
    std::string script =
        readFile(fs::path(KESTRELMARK_SOURCE_DIR) / "tests/fixtures/scripts/best-of-five-doubles.txt");
    script += "\ntap shareBtnOnFinal\nwait 0.5\nshare close\nwait 0.2\nscreenshot " +
              (work / "after.png").string() + "\n";
    { std::ofstream(work / "script.txt") << script; }
    std::string command = std::string(KESTRELMARK_BINARY) +
                          " --headless --scene GamePlay --date 2026-12-22 --size 960x540" + " --cache " +
                          (work / "cache").string() + " --script " + (work / "script.txt").string() + " > " +
                          (work / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(work / "out.txt");
    std::string out = readFile(work / "out.txt");
    ASSERT_EQ(out.find("\"error\""), std::string::npos) << out;
    ASSERT_NE(out.find("\"event\":\"share\""), std::string::npos) << out;

    auto shared = testing_support::loadPng((work / "cache" / "shared img.png").string());
    ASSERT_TRUE(shared.ok()) << shared.error().message;
    EXPECT_EQ(shared.value().image.width, 960);
    EXPECT_EQ(shared.value().image.height, 540);
    EXPECT_FALSE(shared.value().hasAlpha);
    auto after = testing_support::loadPng((work / "after.png").string());
    ASSERT_TRUE(after.ok()) << after.error().message;

    // Where each button stands on a 960 x 540 screen: just inside its left edge, halfway down.
    testing_support::World world;
    world.open("GamePlay");
    for (const char* name : {"mainMenuBtnOnFinal", "shareBtnOnFinal"}) {
        engine::Rect r = world.el(name).worldRect();
        engine::Point p{(r.x + 10) * 0.75f, (r.y + r.h / 2) * 0.75f};
        engine::Color button = pixel(after.value().image, p);
        engine::Color behind = pixel(after.value().image, {(r.x - 12) * 0.75f, p.y});
        ASSERT_FALSE(near(button, behind)) << name << " stands out once the share is over";
        EXPECT_TRUE(near(pixel(shared.value().image, p), behind))
            << name << " is absent from the shared picture";
    }
    fs::remove_all(work);
}

}  // namespace
