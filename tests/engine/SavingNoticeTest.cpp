#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/SavingNotice.h"
#include "platform/LastingStore.h"
#include "tests/support/CaseNames.h"
#include "tests/support/EngineWorld.h"

namespace {

using testing_support::EngineWorld;

// A store whose commits fail with the reason it is given, and land while it has none.
struct ScriptedStore final : engine::SettingsStore {
    explicit ScriptedStore(std::string memoryOnly = {}) {
        if (!memoryOnly.empty()) setMemoryOnly(std::move(memoryOnly));
    }
    std::string failure;
    engine::Status persist(const std::vector<Write>&) override {
        if (failure.empty()) return engine::success();
        return engine::Error{failure};
    }
};

// Frames run while every commit fails with `failure` ("" once writing works again).
struct Stretch {
    const char* failure;
    int frames;
};

struct NoticeCase {
    const char* name;
    const char* memoryOnly;  // the store keeps everything in memory, and says why
    std::vector<Stretch> stretches;
    std::vector<std::string> logged;
    const char* shownAtEnd;  // the notice's text at the end, or null when it is gone
};

class SavingNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

// Something is written before each stretch, so that every frame has a commit to try.
TEST_P(SavingNoticeTest, LogsWhenSavingStopsAndStartsAgainAndShowsWhy) {
    const NoticeCase& c = GetParam();
    auto owned = std::make_unique<ScriptedStore>(c.memoryOnly);
    ScriptedStore& store = *owned;
    EngineWorld world(std::move(owned));
    world.open("Second");
    for (const Stretch& s : c.stretches) {
        store.failure = s.failure;
        world.store.setInt("written", world.runtime->frameCount());
        world.frames(s.frames);
    }
    EXPECT_EQ(world.logged(), c.logged);
    const engine::SavingNotice& notice = world.runtime->savingNotice();
    EXPECT_EQ(notice.shown(), c.shownAtEnd != nullptr);
    EXPECT_EQ(notice.text(), c.shownAtEnd ? c.shownAtEnd : "");
}

const std::string again = "Scores are being saved again";

INSTANTIATE_TEST_SUITE_P(
    Stores, SavingNoticeTest,
    ::testing::Values(
        NoticeCase{"a store that saves says nothing", "", {{"", 100}}, {}, nullptr},
        NoticeCase{"a store in memory says so once from the first frame",
                   "settings store /x.db cannot be opened",
                   {{"", 100}},
                   {"Scores are not being saved: settings store /x.db cannot be opened"},
                   "Scores are not being saved: settings store /x.db cannot be opened"},
        NoticeCase{"a full disk is said once however many frames fail, and its end once",
                   "",
                   {{"", 5}, {"disk full", 500}, {"", 5}},
                   {"Scores are not being saved: disk full", again},
                   nullptr},
        NoticeCase{"a new reason is said as it comes",
                   "",
                   {{"disk full", 20}, {"disk I/O error", 20}},
                   {"Scores are not being saved: disk full", "Scores are not being saved: disk I/O error"},
                   "Scores are not being saved: disk I/O error"},
        NoticeCase{"each failure after saving worked again is said again",
                   "",
                   {{"disk full", 3}, {"", 3}, {"disk full", 3}},
                   {"Scores are not being saved: disk full", again, "Scores are not being saved: disk full"},
                   "Scores are not being saved: disk full"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) {
        return testing_support::caseName(info.param.name);
    });

// The lasting store keeps the match to resume beside the record: its failed commits are said
// the same way, once as they start and once as they end.
TEST(SavingNotice, TheLastingStoresFailuresAreSaidLikeTheSettingsStores) {
    struct FailingShelves final : platform::LastingStore {
        bool failing = true;
        engine::Status persist(const std::vector<Write>&) override {
            return failing ? engine::Status(engine::Error{"lasting store: disk full"}) : engine::success();
        }
    } lasting;
    EngineWorld world(10'000, &lasting);
    world.open("Second");
    lasting.put("resume", 1, "a match");
    world.frames(50);
    EXPECT_TRUE(world.runtime->savingNotice().shown());
    lasting.failing = false;
    world.frames(5);
    EXPECT_EQ(world.logged(),
              (std::vector<std::string>{"Scores are not being saved: lasting store: disk full", again}));
    EXPECT_FALSE(world.runtime->savingNotice().shown());
}

// A lasting store that keeps everything in memory (its file could not be used) says so from
// the first frame, as the settings store does, though the settings are saved.
TEST(SavingNotice, ALastingStoreInMemoryIsSaidFromTheFirstFrame) {
    platform::MemoryLastingStore lasting("lasting store /x.db: its table lasting cannot be moved aside");
    EngineWorld world(10'000, &lasting);
    world.open("Second");
    world.frames(20);
    EXPECT_EQ(world.logged(),
              (std::vector<std::string>{"Scores are not being saved: lasting store /x.db: its "
                                        "table lasting cannot be moved aside"}));
    EXPECT_TRUE(world.runtime->savingNotice().shown());
}

// The notice's strip lies along the bottom edge of the canvas, across its whole width, however
// the canvas has grown to the screen's shape.
TEST(SavingNotice, LiesAlongTheBottomOfACanvasOfAnyShape) {
    EngineWorld world;
    world.open("Second");
    const engine::Element& strip = *world.runtime->savingNotice().layer().root().child(0);
    for (engine::CanvasShape canvas : {engine::CanvasShape{1280, 720}, engine::CanvasShape{1600, 720},
                                       engine::CanvasShape{720, 1280}, engine::CanvasShape{720, 1600}}) {
        world.runtime->setCanvas(canvas);
        engine::Rect r = strip.worldRect();
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.w, canvas.width) << canvas.width << "x" << canvas.height;
        EXPECT_EQ(r.y + r.h, canvas.height) << canvas.width << "x" << canvas.height;
    }
}

// The engine holds no words of its own: the notice and its log lines say what the program gave.
TEST(SavingNotice, SaysTheWordsTheProgramGives) {
    auto owned = std::make_unique<ScriptedStore>();
    ScriptedStore& store = *owned;
    EngineWorld world(std::move(owned));
    world.runtime->setSavingNoticeWords({"Not kept: ", "Kept again"});
    world.open("Second");
    store.failure = "disk full";
    world.store.setInt("written", 1);
    world.frames(3);
    EXPECT_EQ(world.runtime->savingNotice().text(), "Not kept: disk full");
    store.failure = "";
    world.store.setInt("written", 2);
    world.frames(3);
    EXPECT_EQ(world.logged(), (std::vector<std::string>{"Not kept: disk full", "Kept again"}));
}

}  // namespace
