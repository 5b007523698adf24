#include "backends/desktop/WindowInput.h"

#include "backends/desktop/DesktopShareSheet.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "backends/desktop/SdlRenderer.h"
#include "engine/Utf8.h"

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
        gesture_.press(renderer_.mapping().windowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        pointerUp(renderer_.mapping().windowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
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
    engine::Element* input = runtime_.focusedInput();
    if (!input || !input->visible() || shareSheet_.open() || ads_.covering()) return;
    if (k == SDLK_BACKSPACE) {
        erase();
    } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
        runtime_.releaseInputFocus();
        followFocusedInput();
    } else if (k == SDLK_v && (e.keysym.mod & KMOD_CTRL)) {
        if (char* clip = SDL_GetClipboardText()) {
            std::string text = clip;
            SDL_free(clip);
            std::size_t line = text.find_first_of("\r\n");
            type(text.substr(0, line));
        }
    }
}

void WindowInput::keyUp(const SDL_KeyboardEvent& e) {
    SDL_Keycode k = e.keysym.sym;
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) back_.release();
}

void WindowInput::type(const std::string& text) {
    engine::Element* input = runtime_.focusedInput();
    if (!input || !input->visible() || text.empty() || shareSheet_.open() || ads_.covering()) return;
    runtime_.editText(*input, input->text() + text);
}

void WindowInput::erase() {
    engine::Element* input = runtime_.focusedInput();
    if (!input || input->text().empty()) return;
    runtime_.editText(*input, std::string(engine::utf8::withoutLastCharacter(input->text())));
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
    if (focused) {
        shared::PixelRect r = renderer_.mapping().canvasToWindow(focused->worldRect());
        SDL_Rect rect{r.x, r.y, r.w, r.h};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

}  // namespace desktop
