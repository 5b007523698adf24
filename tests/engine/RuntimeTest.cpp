#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Runtime.h"
#include "tests/support/EngineWorld.h"

using testing_support::EngineWorld;

namespace {

// Appends every hook and step event to a journal, so that order is visible.
struct Journal {
    std::vector<std::string> lines;
    int framesAlive = 0;
    int framesDestroyed = 0;
};

class Probe final : public engine::Component {
public:
    explicit Probe(Journal& journal) : journal_(journal) {}

    void bind(engine::Binder& b) override { b.optionalElement("target", target_); }
    void handlers(engine::HandlerTable& t) override {
        t.add("wait03", [this] { start(wait(0.3)); });
        t.add("hideSelf", [this] { start(hideSelf()); });
        t.add("twoWaits", [this] { start(twoWaits()); });
        t.add("keep", [this] { runtime().keepAcrossLoads(element()); });
        t.add("load", [this] { runtime().requestSceneLoad("Second"); });
        t.add("endOfFrame", [this] { start(eof()); });
        t.add("untilFlag", [this] { start(waitFlag()); });
        t.add("spawn", [this] { start(spawner()); });
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onFocus(bool focused) override { note(focused ? "focus gained" : "focus lost"); }
    void onKey(const std::string& key) override { note("key " + key); }

    bool flag = false;

private:
    struct Counted {
        explicit Counted(Journal& j) : j_(j) { ++j_.framesAlive; }
        ~Counted() { ++j_.framesDestroyed; }
        Journal& j_;
    };
    void note(const std::string& what) { journal_.lines.push_back(element().name() + " " + what); }
    std::string frame() { return std::to_string(runtime().frameCount()); }

    engine::Step wait(double s) {
        Counted c(journal_);
        note("step begins at frame " + frame());
        co_await engine::seconds(s);
        note("step resumes at frame " + frame());
    }
    engine::Step hideSelf() {
        Counted c(journal_);
        element().hide();
        note("step still running after hiding");
        co_await engine::seconds(0.1);
        note("must not resume");
    }
    engine::Step twoWaits() {
        Counted c(journal_);
        co_await engine::seconds(0.1);
        note("first wait over at frame " + frame());
        co_await engine::seconds(0.1);
        note("second wait over at frame " + frame());
    }
    engine::Step eof() {
        co_await engine::endOfFrame();
        note("end of frame " + frame());
    }
    // Starts enough steps from inside its own run to move it within its component's list.
    engine::Step spawner() {
        Counted c(journal_);
        for (int i = 0; i < 16; ++i) start(wait(0.01));
        co_await engine::seconds(0.01);
        note("spawner resumes at frame " + frame());
    }
    engine::Step waitFlag() {
        co_await engine::until([this] { return flag; });
        note("flag seen at frame " + frame());
    }

    Journal& journal_;
    engine::Element* target_ = nullptr;
};

// Needs a label called title.
class Needy final : public engine::Component {
public:
    void bind(engine::Binder& b) override { b.label("title", title_); }

private:
    engine::Element* title_ = nullptr;
};

const char* firstScene = R"({
  "root": {"kind": "panel", "name": "screen", "rect": [0, 0, 1280, 720], "children": [
    {"kind": "object", "name": "a", "components": [{"type": "Probe"}]},
    {"kind": "panel", "name": "holder", "children": [
      {"kind": "object", "name": "b", "components": [{"type": "Probe"}]}
    ]},
    {"kind": "button", "name": "go", "rect": [100, 100, 200, 80], "onClick": ["Probe.wait03"]},
    {"kind": "button", "name": "locked", "rect": [400, 100, 200, 80], "interactable": false,
     "onClick": ["Probe.wait03"]},
    {"kind": "button", "name": "under", "rect": [700, 100, 200, 80], "onClick": ["Probe.wait03"]},
    {"kind": "panel", "name": "cover", "rect": [650, 50, 400, 200], "background": "#000000"},
    {"kind": "button", "name": "showHolder", "rect": [100, 300, 100, 100], "onClick": ["show:holder"]}
  ]}
})";

struct RuntimeTest : ::testing::Test {
    RuntimeTest() {
        world.registry.add("Probe", [this] { return std::make_unique<Probe>(journal); });
        world.registry.add<Needy>("Needy");
    }
    void open(const char* json) { world.openText("First", json); }
    Probe& probe(const std::string& name) { return *world.el(name).findComponent<Probe>(); }
    bool noted(const std::string& line) const {
        return std::find(journal.lines.begin(), journal.lines.end(), line) != journal.lines.end();
    }

    Journal journal;
    EngineWorld world;
};

TEST_F(RuntimeTest, ComponentsAwakeThenEnableInSceneOrder) {
    open(firstScene);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a awake", "b awake", "a enable", "b enable"}));
}

TEST_F(RuntimeTest, WaitEndsInFirstFrameAtOrPastItsDeadline) {
    open(firstScene);
    // Begun at t = 0 with 10 ms frames: 0.3 s is over in frame 30, not 29 or 31.
    world.tap("go");
    world.frames(29);
    EXPECT_FALSE(noted("a step resumes at frame 29"));
    world.frames(2);
    EXPECT_TRUE(noted("a step begins at frame 0"));
    EXPECT_TRUE(noted("a step resumes at frame 30"));
    EXPECT_EQ(journal.framesAlive, journal.framesDestroyed);
}

TEST_F(RuntimeTest, ConsecutiveWaitsAreExactAtOddFrameTimes) {
    EngineWorld odd{7'000};
    odd.registry.add("Probe", [this] { return std::make_unique<Probe>(journal); });
    ASSERT_TRUE(odd.runtime->loadSceneFromText("First", firstScene, "First.json").ok());
    engine::HandlerTable table;
    odd.el("a").findComponent<Probe>()->handlers(table);
    (*table.find("twoWaits"))();
    odd.frames(40);
    // 0.1 s at 7 ms frames: frame 15 (105 ms) is the first at or past 100 ms; the second
    // wait begins at 105 ms and ends at or past 205 ms, in frame 30 (210 ms).
    EXPECT_TRUE(noted("a first wait over at frame 15"));
    EXPECT_TRUE(noted("a second wait over at frame 30"));
}

TEST_F(RuntimeTest, HidingDropsWaitingStepsAndARunningStepFinishesItsRun) {
    open(firstScene);
    engine::HandlerTable table;
    probe("b").handlers(table);
    (*table.find("wait03"))();
    EXPECT_EQ(probe("b").stepCount(), 1u);
    world.el("holder").hide();
    EXPECT_TRUE(noted("b disable"));
    EXPECT_EQ(probe("b").stepCount(), 0u);
    EXPECT_EQ(journal.framesAlive, journal.framesDestroyed) << "the waiting frame was freed";

    world.el("holder").show();
    (*table.find("hideSelf"))();
    EXPECT_TRUE(noted("b step still running after hiding"));
    world.frames(20);
    EXPECT_FALSE(noted("b must not resume"));
    EXPECT_EQ(journal.framesAlive, journal.framesDestroyed);
}

TEST_F(RuntimeTest, EnableFollowsVisibilityOfAncestors) {
    open(firstScene);
    journal.lines.clear();
    world.el("holder").hide();
    world.el("b").hide();
    world.el("holder").show();  // b is still hidden by its own flag
    EXPECT_FALSE(world.el("b").visible());
    world.el("b").show();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"b disable", "b enable"}));
}

TEST_F(RuntimeTest, DestroyedSubtreeStopsAtOnceAndLeavesTheTreeAtTheEndOfTheFrame) {
    open(firstScene);
    journal.lines.clear();
    engine::Element& screen = world.el("screen");
    std::size_t children = screen.childCount();
    // The inner one first: it must go with its ancestor, once.
    world.runtime->destroy(world.el("b"));
    world.runtime->destroy(world.el("holder"));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"b disable"}));
    EXPECT_EQ(world.runtime->find("holder"), nullptr);
    EXPECT_EQ(world.runtime->find("b"), nullptr);
    EXPECT_EQ(screen.childCount(), children) << "still in the tree until the frame's safe point";

    world.runtime->runFrame(10'000);
    EXPECT_EQ(screen.childCount(), children - 1);
    EXPECT_EQ(world.runtime->scene()->components().size(), 1u) << "only a's probe is left";
    world.el("screen").hide();
    world.el("screen").show();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"b disable", "a disable", "a enable"}));
}

TEST_F(RuntimeTest, ADestroyedElementMovedWithAKeptAncestorStillGoes) {
    open(firstScene);
    world.runtime->destroy(world.el("b"));
    world.runtime->keepAcrossLoads(world.el("holder"));
    EXPECT_EQ(world.runtime->find("b"), nullptr);
    world.frames(2);
    ASSERT_NE(world.runtime->find("holder"), nullptr);
    EXPECT_EQ(world.el("holder").childCount(), 0u);
    EXPECT_TRUE(world.runtime->survivors().components().empty());
}

TEST_F(RuntimeTest, TapsHitTopDownAndACoveringPanelCatchesThem) {
    open(firstScene);
    engine::ElementTap under = world.runtime->tapCentreOf(world.el("under"));
    EXPECT_FALSE(under.reaches);
    EXPECT_EQ(under.hit.target, &world.el("cover"));
    engine::ElementTap locked = world.runtime->tapCentreOf(world.el("locked"));
    EXPECT_TRUE(locked.reaches);
    EXPECT_EQ(locked.hit.outcome, engine::TapOutcome::NotInteractable);
    world.tap("go");
    EXPECT_EQ(world.runtime->tap(world.el("locked").worldRect().centre()).outcome,
              engine::TapOutcome::NotInteractable);
    EXPECT_EQ(probe("a").stepCount(), 1u) << "only the tap on go started a step";
}

TEST_F(RuntimeTest, SceneLoadHappensAtTheEndOfTheFrameAndDropsOldSteps) {
    open(firstScene);
    world.tap("go");
    world.runtime->requestSceneLoad("Second");
    world.runtime->runFrame(10'000);
    ASSERT_EQ(world.runtime->scene()->name(), "Second");
    world.frames(40);
    EXPECT_FALSE(noted("a step resumes at frame 30"));
    EXPECT_EQ(journal.framesAlive, journal.framesDestroyed);
}

TEST_F(RuntimeTest, EndOfFrameAndUntilWaits) {
    open(firstScene);
    engine::HandlerTable table;
    probe("a").handlers(table);
    (*table.find("endOfFrame"))();
    (*table.find("untilFlag"))();
    world.frames(2);
    EXPECT_TRUE(noted("a end of frame 1"));
    probe("a").flag = true;
    world.frames(1);
    EXPECT_TRUE(noted("a flag seen at frame 3"));
}

TEST_F(RuntimeTest, AStepThatStartsStepsWhileItRunsResumesWithThem) {
    open(firstScene);
    engine::HandlerTable table;
    probe("a").handlers(table);
    (*table.find("spawn"))();
    EXPECT_EQ(probe("a").stepCount(), 17u);
    world.frames(2);
    EXPECT_TRUE(noted("a spawner resumes at frame 1"));
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "a step resumes at frame 1"), 16);
    EXPECT_EQ(probe("a").stepCount(), 0u);
    EXPECT_EQ(journal.framesAlive, journal.framesDestroyed);
}

TEST_F(RuntimeTest, ObjectKeptAcrossLoadsSurvivesAndFocusReachesIt) {
    open(firstScene);
    engine::HandlerTable table;
    probe("a").handlers(table);
    (*table.find("keep"))();
    world.runtime->requestSceneLoad("Second");
    world.runtime->runFrame(10'000);
    ASSERT_NE(world.runtime->find("a"), nullptr);
    EXPECT_EQ(world.runtime->find("b"), nullptr);
    journal.lines.clear();
    world.runtime->notifyFocus(false);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a focus lost"}));
}

struct BrokenScene {
    const char* name;
    const char* json;
    const char* message;
};

void PrintTo(const BrokenScene& c, std::ostream* os) { *os << c.name; }

class BrokenSceneTest : public RuntimeTest, public ::testing::WithParamInterface<BrokenScene> {};

TEST_P(BrokenSceneTest, NamesTheFileAndTheElement) {
    engine::Status s = world.runtime->loadSceneFromText("Broken", GetParam().json, "scenes/Broken.json");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find(GetParam().message), std::string::npos) << s.error().message;
    EXPECT_EQ(s.error().message.rfind("scenes/Broken.json", 0), 0u) << s.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BrokenSceneTest,
    ::testing::Values(
        BrokenScene{
            "listenerOfAMissingComponent",
            R"({"root": {"name": "r", "children": [{"kind": "button", "name": "x", "onClick": "Nope.go"}]}})",
            "element 'x' onClick 'Nope.go': the scene has no component Nope"},
        BrokenScene{"missingHandler",
                    R"({"root": {"name": "r", "components": [{"type": "Probe"}], "children": [
                      {"kind": "button", "name": "x", "onClick": "Probe.fly"}]}})",
                    "component Probe has no handler fly"},
        BrokenScene{
            "showOfAMissingElement",
            R"({"root": {"name": "r", "children": [{"kind": "button", "name": "x", "onClick": "show:ghost"}]}})",
            "element 'ghost' is not in the scene"},
        BrokenScene{"missingFieldElement", R"({"root": {"name": "r", "components": [{"type": "Needy"}]}})",
                    "component Needy on element 'r': field 'title': element 'title' is not in the scene"},
        BrokenScene{"fieldOfTheWrongKind",
                    R"({"root": {"name": "r", "components": [{"type": "Needy", "fields": {"title": "t"}}],
                      "children": [{"kind": "button", "name": "t"}]}})",
                    "field 'title': element 't' is a button, not a label"},
        BrokenScene{"unknownKind", R"({"root": {"name": "r", "children": [{"kind": "labl", "name": "x"}]}})",
                    "element 'x' has a 'kind' (\"labl\") that is not one of object, panel, label"},
        BrokenScene{"unknownProperty",
                    R"({"root": {"name": "r", "children": [{"kind": "label", "name": "x", "txt": "a"}]}})",
                    "element 'x' has an unknown property 'txt'"},
        BrokenScene{"nameTwice", R"({"root": {"name": "r", "children": [{"name": "x"}, {"name": "x"}]}})",
                    "element 'x' is named twice"},
        BrokenScene{"unknownComponentType", R"({"root": {"name": "r", "components": [{"type": "Ghost"}]}})",
                    "element 'r' names a component type 'Ghost' that does not exist"},
        BrokenScene{"notJson", R"({"root": )", "not valid JSON"}),
    [](const ::testing::TestParamInfo<BrokenScene>& info) { return std::string(info.param.name); });

// Records every phase of one frame in one journal: updates, steps, drawing, end-of-frame
// steps, late updates, the scene load and the commits of the lasting store and the settings
// store.
class PhaseRecorder final : public engine::Component {
public:
    explicit PhaseRecorder(std::vector<std::string>& journal) : journal_(journal) {}
    void onEnable() override {
        start(timed());
        start(eof());
    }
    void update(double) override {
        if (runtime().frameCount() == 1) journal_.push_back("update");
    }
    void lateUpdate() override {
        if (runtime().frameCount() == 1)
            journal_.push_back("late update, asked for " + runtime().requestedScene());
    }

private:
    engine::Step timed() {
        co_await engine::seconds(0.001);
        journal_.push_back("step");
        runtime().store().setInt("written", 1);
        runtime().platform().lasting.put("shelf", 1, "written");
        runtime().requestSceneLoad("Second");
    }
    engine::Step eof() {
        co_await engine::endOfFrame();
        journal_.push_back("end of frame");
    }
    std::vector<std::string>& journal_;
};

class SelfRemover final : public engine::Component {
public:
    explicit SelfRemover(Journal& journal) : journal_(journal) {}
    void awake() override { runtime().destroy(element()); }
    void onEnable() override { journal_.lines.push_back("a removed copy was enabled"); }

private:
    Journal& journal_;
};

TEST(RuntimeFrame, PhasesRunInOrder) {
    std::vector<std::string> journal;
    struct RecordingStore final : engine::SettingsStore {
        std::vector<std::string>* journal = nullptr;
        engine::Status persist(const std::vector<Write>&) override {
            journal->push_back("commit");
            return engine::success();
        }
    } store;
    store.journal = &journal;
    struct RecordingLastingStore final : platform::LastingStore {
        std::vector<std::string>* journal = nullptr;
        engine::Status persist(const std::vector<Write>&) override {
            journal->push_back("lasting commit");
            return engine::success();
        }
    } lasting;
    lasting.journal = &journal;
    struct RecordingRenderer final : engine::Renderer {
        std::vector<std::string>* journal = nullptr;
        engine::Rect coverage(const engine::Element& e) override { return e.worldRect(); }
        void draw(const std::vector<const engine::Scene*>&, const engine::DamageRegion&) override {
            journal->push_back("draw");
        }
        engine::RgbImage readScreen() override { return {}; }
    } renderer;
    renderer.journal = &journal;
    struct LoadObserver final : engine::RuntimeObserver {
        std::vector<std::string>* journal = nullptr;
        void sceneLoaded(const std::string& name) override { journal->push_back("load " + name); }
    } observer;
    observer.journal = &journal;

    testing_support::NullPlatform platform;
    platform.useLastingStore(lasting);
    engine::ComponentRegistry registry;
    registry.add("PhaseRecorder", [&] { return std::make_unique<PhaseRecorder>(journal); });
    engine::Runtime runtime(store, platform.bundle(), registry, {KESTRELMARK_FIXTURES_DIR});
    runtime.setRenderer(&renderer);
    ASSERT_TRUE(runtime
                    .loadSceneFromText(
                        "P", R"({"root":{"name":"p","components":[{"type":"PhaseRecorder"}]}})", "P.json")
                    .ok());
    runtime.setObserver(&observer);
    for (const char* service : {"advert SDK", "live feed"})
        runtime.addFrameService([&journal, service](double now) {
            journal.push_back(std::string(service) + " at " + std::to_string(now));
        });
    runtime.runFrame(10'000);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"advert SDK at 0.010000", "live feed at 0.010000", "update", "step",
                                        "draw", "end of frame", "late update, asked for Second",
                                        "load Second", "lasting commit", "commit"}));
}

TEST_F(RuntimeTest, ACopyThatRemovesItselfOnWakeIsNeverEnabled) {
    world.registry.add("SelfRemover", [this] { return std::make_unique<SelfRemover>(journal); });
    open(R"({"root":{"name":"r","children":[{"name":"copy","components":[{"type":"SelfRemover"}]}]}})");
    EXPECT_EQ(world.runtime->find("copy"), nullptr);
    EXPECT_TRUE(journal.lines.empty());
    world.frames(1);
    EXPECT_EQ(world.runtime->scene()->root().childCount(), 0u);
}

}  // namespace

namespace {

// A backend that sleeps between frames asks when the next waiting step may resume.
TEST_F(RuntimeTest, TellsWhenTheNextWaitingStepMayResume) {
    constexpr std::int64_t poll = 100'000;
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    open(firstScene);
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), never);

    world.frames(5);
    world.tap("go");  // a wait of 0.3 s begun at 50 ms
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), 350'000);
    world.frames(10);
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), 350'000);

    engine::HandlerTable table;
    probe("a").handlers(table);
    (*table.find("untilFlag"))();
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), world.runtime->nowUs() + poll);
    (*table.find("endOfFrame"))();
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), world.runtime->nowUs());

    // The steps of a hidden component wait for nothing.
    world.el("a").hide();
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), never);
}

// A per-frame pass that changes on time asks for its frame; the frame that reaches the time
// answers it.
TEST_F(RuntimeTest, AFrameAskedForWakesTheLoopOnceAtItsTime) {
    constexpr std::int64_t poll = 100'000;
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    open(firstScene);
    const std::int64_t now = world.runtime->nowUs();
    probe("a").frameAt(now + 700'000);
    probe("a").frameAt(now + 900'000);  // a later time: the earlier still counts
    probe("b").frameAt(now);            // not ahead: no request
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), now + 700'000);
    probe("a").frameAt(now + 400'000);
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), now + 400'000);

    world.wait(0.4);
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), never);

    probe("a").frameAt(world.runtime->nowUs() + 1'000);
    world.el("a").hide();
    EXPECT_EQ(world.runtime->nextStepWakeUs(poll), never);
}

// ---- Keys ----

const char* keysScene = R"({
  "root": {"kind": "panel", "name": "screen", "rect": [0, 0, 1280, 720], "children": [
    {"kind": "object", "name": "a", "components": [{"type": "Probe"}]},
    {"kind": "panel", "name": "holder", "children": [
      {"kind": "object", "name": "b", "components": [{"type": "Probe"}]}
    ]},
    {"kind": "input", "name": "field", "rect": [100, 300, 400, 80]},
    {"kind": "button", "name": "go", "rect": [100, 100, 200, 80], "onClick": ["Probe.wait03"], "children": [
      {"kind": "label", "name": "caption", "rect": [0, 0, 200, 80], "text": "GO"}
    ]},
    {"kind": "button", "name": "locked", "rect": [400, 100, 200, 80], "interactable": false,
     "onClick": ["Probe.wait03"]},
    {"kind": "button", "name": "under", "rect": [700, 100, 200, 80], "onClick": ["Probe.wait03"]},
    {"kind": "panel", "name": "cover", "rect": [650, 50, 400, 200], "background": "#000000"}
  ]}
})";

struct RuntimeKeys : RuntimeTest {
    void SetUp() override { open(keysScene); }
    std::vector<std::string> keysHeard() const {
        std::vector<std::string> out;
        for (const std::string& l : journal.lines)
            if (l.find(" key ") != std::string::npos) out.push_back(l);
        return out;
    }
    engine::Runtime& rt() { return *world.runtime; }
};

TEST_F(RuntimeKeys, AKeyIsHeardOnceWhileHeldByEveryActiveComponent) {
    world.el("holder").hide();
    rt().pressKey("Left");
    rt().pressKey("Left");  // still held
    EXPECT_TRUE(rt().keyDown("Left"));
    rt().releaseKey("Left");
    EXPECT_FALSE(rt().keyDown("Left"));
    world.el("holder").show();
    rt().pressKey("Left");
    EXPECT_EQ(keysHeard(), (std::vector<std::string>{"a key Left", "a key Left", "b key Left"}));
}

TEST_F(RuntimeKeys, AFocusedInputTakesTheKeysThatEditTextAndComponentsHearOnlyFunctionKeys) {
    world.tap("field");
    rt().typeText("ab\xc3\xa9");
    EXPECT_EQ(world.text("field"), "ab\xc3\xa9");
    // Every press erases, a held and repeated Backspace too; a character is one, however long.
    rt().pressKey("Backspace");
    rt().pressKey("Backspace");
    EXPECT_EQ(world.text("field"), "a");
    for (const char* k : {"Left", "PageUp", "Delete", "?", "F1"}) rt().pressKey(k);
    EXPECT_EQ(keysHeard(), (std::vector<std::string>{"a key F1", "b key F1"}));
    rt().pressKey("Return");
    EXPECT_EQ(rt().focusedInput(), nullptr);
    EXPECT_EQ(world.text("field"), "a");
}

TEST_F(RuntimeKeys, TextTypedWithNoInputFocusedIsHeardCharacterByCharacter) {
    rt().typeText("?\xc3\xa9");
    EXPECT_EQ(keysHeard(),
              (std::vector<std::string>{"a key ?", "b key ?", "a key \xc3\xa9", "b key \xc3\xa9"}));
    EXPECT_FALSE(rt().keyDown("?")) << "a typed character is let go at once";
    EXPECT_EQ(world.text("field"), "");
}

TEST_F(RuntimeKeys, ATapAtAnElementsCentreReachesItOnlyWhereAFingerWould) {
    struct Case {
        const char* element;
        bool reaches;
        engine::TapOutcome outcome;
        std::size_t steps;  // the probe's steps after the tap
    };
    // A label lets the tap through to its button; a covered button is not reached; a
    // button that is not interactable is reached and does nothing.
    const Case cases[] = {{"caption", true, engine::TapOutcome::Handled, 1},
                          {"go", true, engine::TapOutcome::Handled, 2},
                          {"locked", true, engine::TapOutcome::NotInteractable, 2},
                          {"under", false, engine::TapOutcome::Handled, 2}};
    for (const Case& c : cases) {
        engine::ElementTap t = rt().tapCentreOf(world.el(c.element));
        EXPECT_EQ(t.reaches, c.reaches) << c.element;
        EXPECT_EQ(t.hit.outcome, c.outcome) << c.element;
        EXPECT_EQ(probe("a").stepCount(), c.steps) << c.element;
    }
    world.el("go").hide();
    engine::ElementTap hidden = rt().tapCentreOf(world.el("go"));
    EXPECT_FALSE(hidden.reaches);
    EXPECT_EQ(hidden.hit.target, nullptr);
}

// ---- Buttons held until their step runs ----

TEST_F(RuntimeTest, AButtonIsHeldFromItsTapUntilTheStepItStartedRuns) {
    open(firstScene);
    world.tap("go");
    world.frames(29);
    EXPECT_TRUE(world.el("go").held());
    world.frames(1);
    EXPECT_TRUE(noted("a step resumes at frame 30"));
    EXPECT_FALSE(world.el("go").held());
    // A tap that starts no step holds nothing.
    world.tap("showHolder");
    EXPECT_FALSE(world.el("showHolder").held());
}

TEST_F(RuntimeTest, EachTapHoldsUntilItsOwnStepRunsAndADroppedStepLetsGo) {
    open(firstScene);
    world.tap("go");
    world.frames(10);
    world.tap("go");
    world.frames(20);
    EXPECT_TRUE(world.el("go").held()) << "the second tap's step still waits";
    world.frames(10);
    EXPECT_FALSE(world.el("go").held());

    world.tap("go");
    world.frames(5);
    world.el("a").hide();  // its steps are dropped
    EXPECT_FALSE(world.el("go").held());
}

TEST_F(RuntimeTest, ADestroyedButtonIsLetGoBeforeItGoes) {
    open(firstScene);
    world.tap("go");
    world.frames(5);
    world.runtime->destroy(world.el("go"));
    world.frames(40);
    EXPECT_TRUE(noted("a step resumes at frame 30")) << "the step still runs, its button gone";
}

}  // namespace

namespace {

const char* turningScene = R"({
  "root": {"kind": "panel", "name": "screen", "rect": [0, 0, 1280, 720], "tall": {"rect": [0, 0, 720, 1280]},
           "children": [
    {"kind": "object", "name": "a", "components": [{"type": "Probe"}]},
    {"kind": "button", "name": "go", "rect": [100, 100, 200, 80], "tall": {"rect": [100, 900, 400, 160]},
     "onClick": ["Probe.wait03"]}
  ]}
})";

TEST_F(RuntimeTest, TurningTheScreenChangesRectsInPlaceWithoutALoad) {
    open(turningScene);
    world.tap("go");
    world.frames(1);
    journal.lines.clear();
    world.runtime->setLayout(engine::Layout::Tall);
    EXPECT_EQ(world.el("go").worldRect(), (engine::Rect{100, 900, 400, 160}));
    world.frames(40);
    // No component woke or was enabled again, and the step begun before the turn ran on.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a step resumes at frame 30"}));
    EXPECT_EQ(world.runtime->hitTest({300, 980}).target, &world.el("go"));
    world.runtime->setLayout(engine::Layout::Wide);
    EXPECT_EQ(world.el("go").worldRect(), (engine::Rect{100, 100, 200, 80}));
}

const char* anchoredScene = R"({
  "root": {"kind": "panel", "name": "screen", "rect": [0, 0, 1280, 720], "tall": {"rect": [0, 0, 720, 1280]},
           "children": [
    {"kind": "object", "name": "a", "components": [{"type": "Probe"}]},
    {"kind": "panel", "name": "half", "rect": [0, 0, 640, 720], "anchor": [0, 0, 0.5, 0],
     "tall": {"rect": [0, 0, 720, 640], "anchor": [0, 0, 0, 0.5]}, "children": [
      {"kind": "button", "name": "go", "rect": [540, 620, 100, 100], "anchor": [1, 0, 1, 0],
       "tall": {"rect": [620, 540, 100, 100], "anchor": [0, 1, 0, 1]}, "onClick": ["Probe.wait03"]}
    ]}
  ]}
})";

// A canvas grown past its layout's designed shape: the root covers it, and each element follows
// its parent's growth by its anchors, in both layouts, in place; taps find them where they are.
TEST_F(RuntimeTest, AGrownCanvasPlacesElementsByTheirAnchorsInPlace) {
    open(anchoredScene);
    journal.lines.clear();
    world.runtime->setCanvas({1600, 720});
    EXPECT_EQ(world.runtime->layout(), engine::Layout::Wide);
    EXPECT_EQ(world.el("screen").worldRect(), (engine::Rect{0, 0, 1600, 720}));
    EXPECT_EQ(world.el("half").worldRect(), (engine::Rect{0, 0, 800, 720}));
    EXPECT_EQ(world.el("go").worldRect(), (engine::Rect{700, 620, 100, 100}));
    EXPECT_EQ(world.el("go").rect(), (engine::Rect{540, 620, 100, 100})) << "the rect stays as designed";
    EXPECT_EQ(world.runtime->hitTest({750, 670}).target, &world.el("go"));
    world.runtime->setCanvas({720, 1600});
    EXPECT_EQ(world.runtime->layout(), engine::Layout::Tall);
    EXPECT_EQ(world.el("half").worldRect(), (engine::Rect{0, 0, 720, 800}));
    EXPECT_EQ(world.el("go").worldRect(), (engine::Rect{620, 700, 100, 100}));
    world.runtime->setLayout(engine::Layout::Wide);
    EXPECT_EQ(world.el("go").worldRect(), (engine::Rect{540, 620, 100, 100})) << "as designed again";
    EXPECT_TRUE(journal.lines.empty()) << "nothing was loaded or woken again";

    // A scene loaded on a grown canvas comes laid out on it.
    world.runtime->setCanvas({720, 1440});
    open(anchoredScene);
    EXPECT_EQ(world.el("screen").worldRect(), (engine::Rect{0, 0, 720, 1440}));
    EXPECT_EQ(world.el("go").worldRect(), (engine::Rect{620, 620, 100, 100}));
}

TEST_F(RuntimeTest, ScenesLoadedWhileTallComeTall) {
    world.runtime->setLayout(engine::Layout::Tall);
    open(turningScene);
    EXPECT_EQ(world.el("screen").rect(), (engine::Rect{0, 0, 720, 1280}));
    EXPECT_EQ(world.el("go").rect(), (engine::Rect{100, 900, 400, 160}));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a awake", "a enable"}));
}

}  // namespace
