#include "backends/desktop/WindowInput.h"

#include "backends/desktop/DesktopShareSheet.h"
#include "backends/desktop/SdlRenderer.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "engine/KeyNames.h"

namespace desktop {

WindowInput::WindowInput(engine::Runtime& runtime, SdlRenderer& renderer, DesktopShareSheet& shareSheet,
                         shared::HouseAdvertSdk& ads)
    : runtime_(runtime),
      renderer_(renderer),
      shareSheet_(shareSheet),
      ads_(ads),
      gesture_(runtime, ads, [this](const engine::Element* e) { renderer_.setPressed(e); }),
      back_(runtime) {
    gesture_.setSheet(&shareSheet_);
}

void WindowInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events too; the mouse copies of them are left out.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            gesture_.press(renderer_.mapping().windowToCanvas(static_cast<float>(e.button.x),
                                                              static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointerUp(renderer_.mapping().windowToCanvas(static_cast<float>(e.button.x),
                                                         static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
            if (fingerIsDown_) break;  // one finger at a time
            fingerIsDown_ = true;
            finger_ = e.tfinger.fingerId;
            gesture_.press(renderer_.mapping().normalisedToCanvas(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (!fingerIsDown_ || e.tfinger.fingerId != finger_) break;
            fingerIsDown_ = false;
            pointerUp(renderer_.mapping().normalisedToCanvas(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_KEYDOWN: key(e.key); break;
        case SDL_KEYUP: keyUp(e.key); break;
        case SDL_TEXTINPUT: type(e.text.text); break;
        case SDL_CONTROLLERDEVICEADDED: controllerAdded(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: controllerRemoved(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (!shareSheet_.open()) runtime_.pressKey(buttonName(e.cbutton.button));
            break;
        case SDL_CONTROLLERBUTTONUP: runtime_.releaseKey(buttonName(e.cbutton.button)); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED: exposed_ = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: resized_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: windowFocused_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: windowFocused_ = false; break;
                default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: resized_ = true; break;
        default: break;
    }
    deliverFocus();
}

void WindowInput::deliverFocus() {
    bool focused = windowFocused_ && !shareSheet_.open();
    if (focused == appFocused_) return;
    appFocused_ = focused;
    runtime_.notifyFocus(focused);
}

void WindowInput::pointerUp(engine::Point p) {
    gesture_.release(p);
    followFocusedInput();
}

void WindowInput::key(const SDL_KeyboardEvent& e) {
    SDL_Keycode k = e.keysym.sym;
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
        if (e.repeat) return;
        // The back key closes what covers the app before the app hears it, as on a phone.
        if (shareSheet_.close() || ads_.closeShown()) return;
        back_.press();
        return;
    }
    // The share sheet takes no keys but its own. A held key is one press, but in a text
    // input a held Backspace goes on erasing.
    if (shareSheet_.open()) return;
    engine::Element* input = runtime_.focusedInput();
    const std::string name = SDL_GetKeyName(k);
    if (e.repeat && (!input || !input->visible() || k != SDLK_BACKSPACE)) return;
    if (input && input->visible() && k == SDLK_v && (e.keysym.mod & KMOD_CTRL)) {
        if (char* clip = SDL_GetClipboardText()) {
            std::string text = clip;
            SDL_free(clip);
            std::size_t line = text.find_first_of("\r\n");
            runtime_.typeText(text.substr(0, line));
        }
        return;
    }
    runtime_.pressKey(name);
    followFocusedInput();
}

void WindowInput::keyUp(const SDL_KeyboardEvent& e) {
    SDL_Keycode k = e.keysym.sym;
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
        back_.release();
    else
        runtime_.releaseKey(SDL_GetKeyName(k));
}

void WindowInput::type(const std::string& text) {
    if (shareSheet_.open()) return;
    runtime_.typeText(text);
}

void WindowInput::controllerAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) controllers_.push_back(pad);
}

void WindowInput::controllerRemoved(SDL_JoystickID id) {
    for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
        SDL_GameControllerClose(*it);
        controllers_.erase(it);
        return;
    }
}

std::string WindowInput::buttonName(std::uint8_t button) {
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? std::string(engine::gamepadPrefix) + name : std::string();
}

void WindowInput::endFrame() {
    back_.endFrame();
    followFocusedInput();
}

void WindowInput::followFocusedInput() {
    const engine::Element* focused = runtime_.focusedInput();
    if (focused == typingInto_) return;
    // The runtime draws both inputs again as the focus moves; the caret follows here.
    typingInto_ = focused;
    renderer_.setFocusedInput(focused);
    // Text input stays on without a focused input too, so that a typed "?" reaches the app
    // on any keyboard layout; the rect tells an input method where the text goes.
    if (focused) {
        shared::PixelRect r = renderer_.mapping().canvasToWindow(focused->worldRect());
        SDL_Rect rect{r.x, r.y, r.w, r.h};
        SDL_SetTextInputRect(&rect);
    }
    SDL_StartTextInput();
}

WindowInput::~WindowInput() {
    for (SDL_GameController* pad : controllers_) SDL_GameControllerClose(pad);
}

}  // namespace desktop
