#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/DesktopShareSheet.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/desktop/WindowInput.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "backends/sim/SimPlatform.h"
#include "engine/Component.h"
#include "engine/Runtime.h"
#include "tests/desktop/TestFonts.h"

namespace {

using desktop::WindowInput;

// Writes down, frame by frame, what the app hears: the back key and the focus notices.
class Recorder final : public engine::Component {
public:
    void update(double) override {
        if (runtime().backKeyDown())
            heard.push_back("back down in frame " + std::to_string(runtime().frameCount()));
    }
    void onFocus(bool focused) override { heard.push_back(focused ? "focus gained" : "focus lost"); }
    void onKey(const std::string& key) override { keys.push_back(key); }
    std::vector<std::string> heard;
    std::vector<std::string> keys;
};

const char* sceneJson =
    R"({"root": {"kind": "panel", "name": "page", "rect": [0, 0, 1280, 720], "background": "#0e1a2b",
  "children": [
    {"kind": "button", "name": "opener", "rect": [40, 40, 200, 80], "background": "#2fa66a", "onClick": ["show:card"]},
    {"kind": "input", "name": "nameInput", "rect": [520, 40, 300, 80], "limit": 5},
    {"kind": "panel", "name": "card", "shown": false, "rect": [800, 200, 400, 400], "background": "#16263d"},
    {"kind": "object", "name": "recorder", "components": [{"type": "Recorder"}]}
  ]}})";

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override { open({1280, 720}); }

    void open(engine::Size window) {
        input.reset();
        runtime.reset();
        ASSERT_NE(desktop_testing::testFonts(), nullptr);
        auto made = desktop::SdlRenderer::offscreen(window, *desktop_testing::testFonts());
        ASSERT_TRUE(made.ok()) << made.error().message;
        renderer = std::move(made.value());
        registry.add<Recorder>("Recorder");
        platform::Platform services{sim.device, sim.audio,         sheet,   sim.android,
                                    ads,        sim.memoryLasting, sim.live};
        runtime = std::make_unique<engine::Runtime>(store, services, registry, engine::SceneSource{"."});
        runtime->setRenderer(renderer.get());
        ASSERT_TRUE(runtime->loadSceneFromText("Input", sceneJson, "Input.json").ok());
        input = std::make_unique<WindowInput>(*runtime, *renderer, sheet, ads);
    }

    Recorder& recorder() { return *runtime->find("recorder")->findComponent<Recorder>(); }
    engine::Element& el(const char* name) { return *runtime->find(name); }

    // One frame with these events in its input phase.
    void frame(const std::vector<SDL_Event>& events) {
        runtime->beginFrame(10'000);
        input->deliverFocus();
        for (const SDL_Event& e : events) input->handle(e);
        runtime->finishFrame();
        input->endFrame();
    }

    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static std::vector<SDL_Event> click(int x, int y) {
        return {mouse(SDL_MOUSEBUTTONDOWN, x, y), mouse(SDL_MOUSEBUTTONUP, x, y)};
    }
    static SDL_Event finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode k, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof e.text.text);
        return e;
    }
    static SDL_Event window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    void share() { sheet.share({"/tmp/shared img.png", "Tap the square", "\nDownload"}); }

    engine::MemoryStore store;
    engine::ComponentRegistry registry;
    sim::EventLog log{[] { return 0.0; }};
    sim::SimPlatform sim{log};
    std::string clipboard;
    desktop::DesktopShareSheet sheet{desktop::DesktopShareSheet::Services{
        [this](const std::string& t) { clipboard = t; }, nullptr, nullptr, "/tmp", "/tmp"}};
    shared::HouseAdvertSdk ads;
    std::unique_ptr<desktop::SdlRenderer> renderer;
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<WindowInput> input;
};

TEST_F(WindowInputTest, AClickOnAButtonRunsItsListeners) {
    frame(click(140, 80));
    EXPECT_TRUE(el("card").visible());
}

TEST_F(WindowInputTest, APressThatSlidesOffBeforeTheReleaseIsNoTap) {
    frame({mouse(SDL_MOUSEBUTTONDOWN, 140, 80), mouse(SDL_MOUSEBUTTONUP, 700, 600)});
    EXPECT_FALSE(el("card").visible());
}

TEST_F(WindowInputTest, TheButtonHeldDownIsDrawnPressed) {
    frame({});
    engine::RgbImage before = renderer->readScreen();
    frame({mouse(SDL_MOUSEBUTTONDOWN, 140, 80)});
    engine::RgbImage held = renderer->readScreen();
    frame({mouse(SDL_MOUSEBUTTONUP, 140, 80)});
    engine::RgbImage after = renderer->readScreen();
    auto green = [](const engine::RgbImage& img) { return img.pixels[(50 * 1280 + 60) * 3 + 1]; };
    EXPECT_LT(green(held), green(before));
    EXPECT_EQ(green(after), green(before));
}

TEST_F(WindowInputTest, AFingerTapsWhereItTouchesAndItsMouseCopyIsLeftOut) {
    frame({mouse(SDL_MOUSEBUTTONDOWN, 140, 80, SDL_TOUCH_MOUSEID),
           mouse(SDL_MOUSEBUTTONUP, 140, 80, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(el("card").visible());
    frame({finger(SDL_FINGERDOWN, 140 / 1280.0f, 80 / 720.0f),
           finger(SDL_FINGERUP, 140 / 1280.0f, 80 / 720.0f)});
    EXPECT_TRUE(el("card").visible());
}

TEST_F(WindowInputTest, TapsInALetterboxedWindowLandOnTheCanvas) {
    open({1920, 1200});  // scale 1.5, bars of 60 pixels above and below
    frame(click(140 * 3 / 2, 80 * 3 / 2 + 60));
    EXPECT_TRUE(el("card").visible());
}

TEST_F(WindowInputTest, TypingGoesIntoTheFocusedInputWithinItsLimit) {
    frame(click(670, 80));
    ASSERT_EQ(runtime->focusedInput(), &el("nameInput"));
    frame({text("Zo\xc3\xab"), text("abcdef")});
    EXPECT_EQ(el("nameInput").text(),
              "Zo\xc3\xab"
              "ab");
    frame({key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYDOWN, SDLK_BACKSPACE),
           key(SDL_KEYDOWN, SDLK_BACKSPACE)});
    EXPECT_EQ(el("nameInput").text(), "Zo");
    frame({key(SDL_KEYDOWN, SDLK_RETURN), text("x")});
    EXPECT_EQ(runtime->focusedInput(), nullptr);
    EXPECT_EQ(el("nameInput").text(), "Zo");
}

TEST_F(WindowInputTest, TypingWithNoInputFocusedChangesNothing) {
    frame({text("x"), key(SDL_KEYDOWN, SDLK_BACKSPACE)});
    EXPECT_EQ(el("nameInput").text(), "");
}

TEST_F(WindowInputTest, AnEscapePressedAndReleasedWithinOneFrameIsStillSeenDown) {
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE)});
    EXPECT_EQ(recorder().heard, std::vector<std::string>{"back down in frame 1"});
    EXPECT_FALSE(runtime->backKeyDown());
    frame({});
    EXPECT_EQ(recorder().heard.size(), 1u);
}

TEST_F(WindowInputTest, TheBackKeyHeldStaysDownUntilReleased) {
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE)});
    SDL_Event repeat = key(SDL_KEYDOWN, SDLK_ESCAPE);
    repeat.key.repeat = 1;
    frame({repeat});
    frame({});
    frame({key(SDL_KEYUP, SDLK_ESCAPE)});
    EXPECT_EQ(recorder().heard, (std::vector<std::string>{"back down in frame 1", "back down in frame 2",
                                                          "back down in frame 3"}));
}

TEST_F(WindowInputTest, TheAndroidBackKeyIsTheBackKey) {
    frame({key(SDL_KEYDOWN, SDLK_AC_BACK), key(SDL_KEYUP, SDLK_AC_BACK)});
    EXPECT_EQ(recorder().heard, std::vector<std::string>{"back down in frame 1"});
}

TEST_F(WindowInputTest, TheWindowsFocusReachesTheApp) {
    frame({window(SDL_WINDOWEVENT_FOCUS_LOST)});
    frame({window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    frame({window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_EQ(recorder().heard, (std::vector<std::string>{"focus lost", "focus gained"}));
}

TEST_F(WindowInputTest, TheShareSheetTakesTheFocusAndGivesItBack) {
    share();
    frame({});
    EXPECT_EQ(recorder().heard, std::vector<std::string>{"focus lost"});
    // Every tap goes to the sheet: the button under its card does not run.
    frame(click(140, 80));
    EXPECT_EQ(recorder().heard, (std::vector<std::string>{"focus lost", "focus gained"}));
    EXPECT_FALSE(sheet.open());
    EXPECT_FALSE(el("card").visible());
}

TEST_F(WindowInputTest, EscapeClosesTheShareSheetAndTheAppDoesNotSeeTheBackKey) {
    share();
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE)});
    EXPECT_FALSE(sheet.open());
    EXPECT_EQ(recorder().heard, (std::vector<std::string>{"focus lost", "focus gained"}));
}

TEST_F(WindowInputTest, TheSheetClosingWhileTheWindowIsAwayGivesNoFocusBack) {
    frame({window(SDL_WINDOWEVENT_FOCUS_LOST)});
    share();
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE)});
    EXPECT_EQ(recorder().heard, std::vector<std::string>{"focus lost"});
    frame({window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_EQ(recorder().heard, (std::vector<std::string>{"focus lost", "focus gained"}));
}

TEST_F(WindowInputTest, AShownAdvertCatchesEveryTapUntilItsCloseButton) {
    auto h = ads.createInterstitial("x");
    ads.load(h);
    ads.poll(2.0);
    ads.show(h);
    frame(click(140, 80));
    EXPECT_FALSE(el("card").visible());
    EXPECT_TRUE(ads.covering());
    engine::Point close = shared::HouseAdvertSdk::closeButtonRect.centre();
    frame(click(static_cast<int>(close.x), static_cast<int>(close.y)));
    EXPECT_TRUE(ads.covering()) << "a tap as it comes up counts for nothing";
    ads.poll(2.0 + shared::HouseAdvertSdk::tapGuardSeconds);
    frame(click(static_cast<int>(close.x), static_cast<int>(close.y)));
    EXPECT_FALSE(ads.covering());
    frame(click(140, 80));
    EXPECT_TRUE(el("card").visible());
}

// An advert that comes up while a name is being typed: the typing goes on into the field
// under it, and a clicker's or a gamepad's key for OK closes it as Escape does, the field
// keeping the keyboard. No component hears those keys.
TEST_F(WindowInputTest, KeysCloseAShownAdvertAndTheFieldKeepsItsTyping) {
    auto pad = [](Uint8 button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        return std::vector<SDL_Event>{e};
    };
    const std::vector<std::vector<SDL_Event>> closers = {
        {key(SDL_KEYDOWN, SDLK_RETURN)},   {key(SDL_KEYDOWN, SDLK_KP_ENTER)}, {key(SDL_KEYDOWN, SDLK_PAGEUP)},
        {key(SDL_KEYDOWN, SDLK_PAGEDOWN)}, pad(SDL_CONTROLLER_BUTTON_A),      pad(SDL_CONTROLLER_BUTTON_B),
        {key(SDL_KEYDOWN, SDLK_ESCAPE)}};
    frame(click(670, 80));
    double now = 0;
    for (std::size_t i = 0; i < closers.size(); ++i) {
        runtime->editText(el("nameInput"), "Ab");
        auto h = ads.createInterstitial("x");
        ads.load(h);
        ads.poll(now += 2);
        ads.show(h);
        frame({text("c"), key(SDL_KEYDOWN, SDLK_BACKSPACE), text("d")});
        EXPECT_EQ(el("nameInput").text(), "Abd") << i;
        frame(closers[i]);
        frame({key(SDL_KEYUP, SDLK_ESCAPE)});
        EXPECT_FALSE(ads.covering()) << i;
        EXPECT_EQ(runtime->focusedInput(), &el("nameInput")) << i;
        frame({text("e")});
        EXPECT_EQ(el("nameInput").text(), "Abde") << i;
    }
    EXPECT_TRUE(recorder().keys.empty());
    EXPECT_TRUE(recorder().heard.empty()) << "Escape closed the advert; the app heard no back key";
}

TEST_F(WindowInputTest, WindowEventsAskForAPresentOrARedraw) {
    frame({window(SDL_WINDOWEVENT_EXPOSED), window(SDL_WINDOWEVENT_SIZE_CHANGED)});
    EXPECT_TRUE(input->takeExposed());
    EXPECT_FALSE(input->takeExposed());
    EXPECT_TRUE(input->takeResized());
    EXPECT_FALSE(input->quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    frame({quit});
    EXPECT_TRUE(input->quitRequested());
}

TEST_F(WindowInputTest, KeysReachTheAppBySdlsNamesOncePerPress) {
    SDL_Event held = key(SDL_KEYDOWN, SDLK_LEFT);
    held.key.repeat = 1;
    frame({key(SDL_KEYDOWN, SDLK_LEFT), held, held, key(SDL_KEYUP, SDLK_LEFT)});
    frame({key(SDL_KEYDOWN, SDLK_PAGEUP), key(SDL_KEYDOWN, SDLK_KP_ENTER), key(SDL_KEYDOWN, SDLK_F1),
           key(SDL_KEYDOWN, SDLK_BACKSPACE)});
    EXPECT_EQ(recorder().keys,
              (std::vector<std::string>{"Left", "PageUp", "Keypad Enter", "F1", "Backspace"}));
    EXPECT_EQ(recorder().heard, std::vector<std::string>{}) << "none of them is the back key";
}

TEST_F(WindowInputTest, TextTypedWithNoInputFocusedReachesTheAppAsKeys) {
    // A "?" is a shifted key on most layouts and another on some: the text tells.
    frame({key(SDL_KEYDOWN, SDLK_SLASH, KMOD_SHIFT), text("?")});
    EXPECT_EQ(recorder().keys, (std::vector<std::string>{"/", "?"}));
    EXPECT_EQ(el("nameInput").text(), "");
}

TEST_F(WindowInputTest, AHeldBackspaceGoesOnErasingInAnInput) {
    frame(click(670, 80));
    frame({text("abc")});
    SDL_Event held = key(SDL_KEYDOWN, SDLK_BACKSPACE);
    held.key.repeat = 1;
    frame({key(SDL_KEYDOWN, SDLK_BACKSPACE), held});
    EXPECT_EQ(el("nameInput").text(), "a");
    EXPECT_TRUE(recorder().keys.empty()) << "the input's keys are its own";
}

TEST_F(WindowInputTest, TheShareSheetTakesNoKeysButEscape) {
    share();
    frame({key(SDL_KEYDOWN, SDLK_LEFT), text("?")});
    EXPECT_TRUE(recorder().keys.empty());
}

// A game controller, as SDL sees one plugged in: a virtual one, with SDL's own mapping.
class GameControllerTest : public WindowInputTest {
protected:
    void SetUp() override {
        WindowInputTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        pump();
        joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joystick, nullptr) << "the window opens a controller as it is plugged in";
    }
    void TearDown() override {
        input.reset();
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // One frame with whatever SDL has to tell.
    void pump() {
        SDL_PumpEvents();
        std::vector<SDL_Event> events;
        for (SDL_Event e; SDL_PollEvent(&e);) events.push_back(e);
        frame(events);
    }
    void press(SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(joystick, button, 1);
        pump();
        SDL_JoystickSetVirtualButton(joystick, button, 0);
        pump();
    }

    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GameControllerTest, ItsButtonsAreKeysNamedAfterThem) {
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(recorder().keys, (std::vector<std::string>{"Pad leftshoulder", "Pad rightshoulder", "Pad b"}));
    EXPECT_FALSE(runtime->keyDown("Pad b")) << "let go";
}

}  // namespace
