#pragma once

// The page's mirror of what the canvas shows, for assistive technology (library_mirror.js):
// over the canvas, and taking no pointer (taps reach the canvas alone), each button a tap can
// reach as a real button with its caption at its place (marked disabled while it cannot be
// pressed), each text field as a text box, the texts that are not covered (the names, the
// scores) as text; and a polite live region for the app's announcements. Activating a button of
// the mirror (a key, a screen reader) taps the canvas element at its centre, through the same
// hit test and latches as a finger (PageInput::activate).
// Implements: the mirror brought up to date after each frame that drew, sent only when it
// changed; the items of the house advert while it covers the app.
// Does not: mirror what is only drawn (marks, charts), or follow a text's line breaks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/shared/ScreenMirror.h"
#include "engine/Runtime.h"

namespace shared {
class HouseAdvertSdk;
}

namespace web {

class WebRenderer;

class PageMirror {
public:
    PageMirror(const engine::Runtime& runtime, const WebRenderer& renderer,
               const shared::HouseAdvertSdk& ads);

    // After a frame: the page's mirror follows what it drew.
    void follow();
    // The button or field of the mirror that goes by `name`, as the mirror shows it now.
    std::optional<shared::MirrorItem> item(const std::string& name) const;

private:
    const engine::Runtime& runtime_;
    const WebRenderer& renderer_;
    const shared::HouseAdvertSdk& ads_;
    std::vector<shared::MirrorItem> items_;
    std::string sent_;
    std::uint64_t drawsSeen_ = ~std::uint64_t{0};
};

}  // namespace web
