#pragma once

// What the page tells the app: the browser's events, passed on by the page's JavaScript through
// the module's exported functions (PageEvents.cpp, named kestrelmark_*). The browser program's
// composition root listens and hands each event to the part of the backend it is for.
// Coordinates are CSS pixels from the canvas's top left corner.

#include <cstdint>
#include <string>

#include "engine/Geometry.h"

namespace web {

enum class PointerPhase { Down, Up, Cancel };
enum class KeyPhase { Down, Up, Press };  // Press: down and up at once (the browser's back)

class PageListener {
public:
    virtual ~PageListener() = default;
    // The webfont is in: the first frame is drawn now.
    virtual void start() = 0;
    // An animation frame at the page's clock (milliseconds).
    virtual void frame(double nowMs) = 0;
    virtual void pointer(PointerPhase phase, float cssX, float cssY) = 0;
    virtual void backKey(KeyPhase phase) = 0;
    // A key of a keyboard, a clicker or a gamepad outside the page's input, by the engine's
    // name for it (engine/KeyNames.h), going down or up.
    virtual void key(const std::string& name, bool down) = 0;
    // A character typed outside the page's input ("?").
    virtual void typed(const std::string& text) = 0;
    // The text in the page's input over the focused field, while and after it is composed.
    virtual void text(const std::string& value, bool composing) = 0;
    // Enter, or the page's input let go of the keyboard.
    virtual void textDone() = 0;
    virtual void visibility(bool visible) = 0;
    virtual void online(bool online) = 0;
    // The canvas's backing store and its size in CSS pixels.
    virtual void layout(engine::Size pixels, engine::Size css) = 0;
    // A font finished loading: texts are measured again.
    virtual void fontsChanged() = 0;
    // The share that the app started has ended, one way or another.
    virtual void shareDone() = 0;
    // A button or field of the page's mirror activated, by its element's name.
    virtual void activate(const std::string& name) = 0;
    // The live feed's client heard something: the next frame takes it in.
    virtual void liveNews() = 0;
    // The tests' view of the app, as JSON.
    virtual std::string testState() = 0;
};

// The one listener of the page's events (the page has one app); null stops them.
void listenToPage(PageListener* listener);

}  // namespace web
