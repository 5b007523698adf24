// A full disk under the SQLite store, as the script driver reports it and the screen shows it,
// and a disk that is full before the start and has room again later.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/SqliteLastingStore.h"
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

// No file may grow in the child (its file size limit at 0 stands in for a full disk) while the
// app opens its stores and plays on in memory; then the limit goes, as room would come back.
// The stores try the file again as they commit (here at every commit), and once it can be
// used the notice goes, the log says so, and the file holds all the run wrote, before and after.
TEST(FullDiskNotice, ADiskFullBeforeTheStartIsTriedAgainAndUsedOnceThereIsRoom) {
    Scratch scratch("full-before-start");
    const std::string path = (scratch.path / "settings.db").string();
    {
        // What an earlier run left: an archived match.
        auto earlier = desktop::SqliteLastingStore::open(path, {});
        ASSERT_TRUE(earlier.ok()) << earlier.error().message;
        earlier.value()->add("archive", "an earlier match");
        ASSERT_TRUE(earlier.value()->commit().ok());
    }
    desktop_testing::ChildReport report = desktop_testing::inChild([&] {
        nlohmann::json out;
        signal(SIGXFSZ, SIG_IGN);
        rlimit full{0, RLIM_INFINITY};
        if (getrlimit(RLIMIT_FSIZE, &full) != 0) return std::string("{}");
        rlimit limited = full;
        limited.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limited);
        std::vector<std::string> storeLog;
        auto note = [&](const std::string& line) { storeLog.push_back(line); };
        auto lasting = desktop::openLastingStore(path, note, std::chrono::milliseconds(0));
        auto settings = desktop::openSettingsStore(path, note, std::chrono::milliseconds(0));
        desktop::SqliteStore& file = *settings;
        testing_support::World world(std::move(settings), KESTRELMARK_FIXTURES_DIR, 10'000, lasting.get());
        // As the desktop program registers it.
        world.runtime->addFrameService([&](double) {
            lasting->tryTheFileAgain();
            file.tryTheFileAgain();
        });
        world.open("Driver");
        world.script("store str Team1Name ANN\nframes 2");
        lasting->add("archive", "this run's match");
        world.script("frames 2");
        out["shownWhileFull"] = world.runtime->savingNotice().shown();
        out["archivedWhileFull"] = lasting->entries("archive").size();
        setrlimit(RLIMIT_FSIZE, &full);
        // Nothing written: the frames' service tries the file all the same.
        world.script("frames 2");
        out["shownOnceThereIsRoom"] = world.runtime->savingNotice().shown();
        world.script("store str Team2Name BOB\nframes 2");
        out["archived"] = lasting->entries("archive").size();
        std::vector<std::string> logged;
        for (const auto& event : world.log.events("log")) logged.push_back(event["line"]);
        out["logged"] = logged;
        out["storeLog"] = storeLog;
        return out.dump();
    });
    ASSERT_EQ(report.problem, "");
    auto seen = nlohmann::json::parse(report.text);
    EXPECT_EQ(seen["shownWhileFull"], true);
    EXPECT_EQ(seen["archivedWhileFull"], 1) << "memory holds this run's match alone";
    EXPECT_EQ(seen["shownOnceThereIsRoom"], false);
    EXPECT_EQ(seen["archived"], 2) << "once the file opens, its archive is back beside this run's match";
    auto logged = seen["logged"].get<std::vector<std::string>>();
    ASSERT_EQ(logged.size(), 2u) << seen.dump();
    EXPECT_EQ(logged[0].rfind("Scores are not being saved: settings store " + path + " cannot be", 0), 0u)
        << logged[0];
    EXPECT_EQ(logged[1], "Scores are being saved again");
    auto storeLog = seen["storeLog"].get<std::vector<std::string>>();
    ASSERT_EQ(storeLog.size(), 4u) << seen.dump();
    EXPECT_NE(storeLog[2].find("lasting store " + path + " can be used again"), std::string::npos)
        << storeLog[2];
    EXPECT_NE(storeLog[3].find("settings store " + path + " can be used again"), std::string::npos)
        << storeLog[3];

    auto settings = desktop::SqliteStore::open(path, {});
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    EXPECT_EQ(settings.value()->getString("Team1Name"), "ANN") << "what was written while the disk was full";
    EXPECT_EQ(settings.value()->getString("Team2Name"), "BOB");
    auto lasting = desktop::SqliteLastingStore::open(path, {});
    ASSERT_TRUE(lasting.ok());
    EXPECT_EQ(lasting.value()->entries("archive"),
              (std::vector<platform::LastingStore::Entry>{{2, "this run's match"}, {1, "an earlier match"}}))
        << "this run's match under an id of the file's";
}

}  // namespace
