#pragma once

// What the screen shows, as assistive technology needs it: each button a tap can reach, with
// its caption, where it is drawn and whether it can be pressed now; each text field; and each
// text that is not covered (the names, the scores, the result). A backend with a document of
// its own (the browser's page) keeps a mirror of this list beside its canvas; activating an
// item taps it at its centre, so it goes through the same hit test and latches as a finger's tap.
// While an overlay covers the scenes (the house advert) the list is the overlay's alone.
// Does not: read what is only drawn (the marks, the charts), or follow a text's line breaks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Element.h"
#include "engine/Runtime.h"

namespace shared {

struct MirrorItem {
    enum class Role { Button, Field, Text };
    Role role = Role::Text;
    const engine::Element* element = nullptr;
    std::string label;   // a button's caption, a field's text (or its placeholder), a text
    engine::Rect rect;   // on the canvas
    bool usable = true;  // a button that can be pressed now, a field that takes the keyboard

    bool operator==(const MirrorItem&) const = default;
};

// The items, in drawing order. `overlay` is the tree that covers the scenes, or null.
std::vector<MirrorItem> mirrorOf(const engine::Runtime& runtime, const engine::Element* overlay);

// A button's caption: its own text, or else the texts shown on it ("ANN" on a toss choice).
std::string captionOf(const engine::Element& button);

}  // namespace shared
