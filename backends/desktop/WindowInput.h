#pragma once

// The window's input, turned into what the engine understands, in the input phase of a frame.
// Implements: mouse and touch taps (a press and a release on the same element; taps in
// canvas units, hit-tested by the runtime, or by the share sheet or the advert while one is
// up), the pressed look of the button held, typed text through SDL text input (accents,
// other scripts and input methods work; into the focused text input, or heard by the app as
// keys), keys by SDL's names (Backspace and Enter edit the focused input, the runtime says
// who hears the rest), Ctrl+V into the focused input, game controllers' buttons through
// SDL's game controller API (opened as they are plugged in), Escape and the Android back key
// as the back key (a press and release within one frame still counts as down for that
// frame), focus notices (the app has the focus while the window has it and no share sheet
// is up), exposure and resizing.
// Does not: drag, scroll, move the caret inside a text, repeat a held key, or read a
// controller's sticks and triggers.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backends/shared/BackKey.h"
#include "backends/shared/TapGesture.h"
#include "engine/Runtime.h"

namespace shared {
class HouseAdvertSdk;
}

namespace desktop {

class SdlRenderer;
class DesktopShareSheet;

class WindowInput {
public:
    WindowInput(engine::Runtime& runtime, SdlRenderer& renderer, DesktopShareSheet& shareSheet,
                shared::HouseAdvertSdk& ads);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    void handle(const SDL_Event& event);
    // Tells the app when its focus changed; called before and after the frame's events.
    void deliverFocus();
    // After the frame: releases a back key that was pressed and let go within it, and
    // follows the runtime's focused input with SDL's text input.
    void endFrame();

    bool quitRequested() const { return quit_; }
    bool takeExposed() { return std::exchange(exposed_, false); }
    bool takeResized() { return std::exchange(resized_, false); }

private:
    void pointerUp(engine::Point canvas);
    void key(const SDL_KeyboardEvent& event);
    void keyUp(const SDL_KeyboardEvent& event);
    void type(const std::string& text);
    void controllerAdded(int deviceIndex);
    void controllerRemoved(SDL_JoystickID id);
    static std::string buttonName(std::uint8_t button);
    void followFocusedInput();

    engine::Runtime& runtime_;
    SdlRenderer& renderer_;
    DesktopShareSheet& shareSheet_;
    shared::HouseAdvertSdk& ads_;

    shared::TapGesture gesture_;
    SDL_FingerID finger_ = 0;
    bool fingerIsDown_ = false;
    const engine::Element* typingInto_ = nullptr;
    std::vector<SDL_GameController*> controllers_;

    shared::BackKey back_;

    bool windowFocused_ = true;
    bool appFocused_ = true;
    bool quit_ = false;
    bool exposed_ = false;
    bool resized_ = false;
};

}  // namespace desktop
