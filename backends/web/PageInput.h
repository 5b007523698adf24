#pragma once

// The page's input, turned into what the engine understands in the input phase of a frame.
// The page's events wait in a queue until the next frame, so that the runtime's clock has
// moved on to the moment they came in before it hears them.
// Implements: taps of the first finger or the mouse (the shared tap gesture, so the pressed look
// and the hit test are the desktop's); typing through a real <input> that the page places over
// the focused field (library_input.js), so that the phone's keyboard, its input methods and
// autocorrect-off work, the field's text following the input's (and the input following the
// field's, once a word is composed, when the app cut or changed it), also while a shown advert
// covers the app, so that a name being typed as it comes up is kept and the field has the
// keyboard when it goes; Enter or the input letting go lets go of the field; Escape and the
// browser's back button or gesture as the back key (a press and release within one frame still
// counts as down for that frame), closing a shown advert first; keys outside the page's input by the engine's
// names (the arrows, PageUp and PageDown, Backspace and Delete, Enter as Return, the function keys, a
// gamepad's buttons through the Gamepad API's standard mapping) and characters typed there as typed text,
// none while a share is under way; focus notices (the app has the focus while the page is visible and no
// share is under way). Does not: move the caret inside a field, or take a second finger.

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "backends/shared/BackKey.h"
#include "backends/shared/HouseAdvertSdk.h"
#include "backends/shared/TapGesture.h"
#include "backends/web/PageEvents.h"
#include "engine/Runtime.h"

namespace web {

class PageMirror;
class WebRenderer;
class WebShareSheet;

class PageInput {
public:
    // The share sheet's focus notices come in with the page's: the app has no focus while a
    // share is under way.
    PageInput(engine::Runtime& runtime, WebRenderer& renderer, shared::HouseAdvertSdk& ads,
              WebShareSheet& shareSheet);

    // The page's events, queued for the next frame.
    void pointer(PointerPhase phase, float cssX, float cssY);
    void backKey(KeyPhase phase);
    void key(const std::string& name, bool down);
    void typed(const std::string& text);
    void text(const std::string& value, bool composing);
    void textDone();
    void visibility(bool visible);
    // A button or field of the page's mirror activated (a key on it, a screen reader): the
    // canvas element of that name is tapped at its centre in the next frame, as a finger would.
    void activate(const std::string& name);
    void setMirror(const PageMirror* mirror) { mirror_ = mirror; }

    bool pending() const;
    // In the input phase: focus notices and the queued events.
    void deliver();
    // After the frame: releases a back key that went down and up within it, and follows the
    // runtime's focused field with the page's input.
    void endFrame();
    // The canvas is about to be laid out again (a resize: fullscreen asked for at the first tap,
    // a turn): the taps still queued were made on the picture before it, and keep to the
    // elements they were on.
    void beforeRelayout();
    // The canvas was laid out again: the queued taps move with their elements, and the page's
    // input goes back over its field.
    void relayout();

    // The focus notices delivered so far, in order (true: gained), for the tests.
    const std::vector<bool>& focusNotices() const { return notices_; }

private:
    struct Pointer {
        PointerPhase phase;
        engine::Point at;
        // Across a new layout before the frame: the element under it, and where on it (0 to 1).
        const engine::Element* on = nullptr;
        engine::Point within{};
    };
    struct Back {
        KeyPhase phase;
    };
    struct Typed {
        std::string value;
        bool composing;
    };
    struct Done {};
    struct Key {
        std::string name;
        bool down;
    };
    struct TypedOutside {
        std::string text;
    };
    struct Activate {
        std::string name;
    };
    using Event = std::variant<Pointer, Back, Typed, Done, Key, TypedOutside, Activate>;

    void handle(const Pointer& e);
    void handle(const Back& e);
    void handle(const Typed& e);
    void handle(const Done&);
    void handle(const Key& e);
    void handle(const TypedOutside& e);
    void handle(const Activate& e);
    void deliverFocus();
    void showInputOver(const engine::Element* field);
    void followFocusedInput();
    engine::Element* editableField() const;

    engine::Runtime& runtime_;
    WebRenderer& renderer_;
    shared::HouseAdvertSdk& ads_;
    WebShareSheet& shareSheet_;
    const PageMirror* mirror_ = nullptr;
    bool sharing_ = false;
    shared::TapGesture gesture_;
    std::deque<Event> queue_;

    const engine::Element* pressHit_ = nullptr;    // under the press, as the page saw it
    const engine::Element* typingInto_ = nullptr;  // the field the renderer draws focused
    const engine::Element* shownOver_ = nullptr;   // the field the page's input is over
    bool composing_ = false;

    shared::BackKey back_;

    bool visible_ = true;
    bool appFocused_ = true;
    std::vector<bool> notices_;
};

}  // namespace web
