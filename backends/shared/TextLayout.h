#pragma once

// How a text is laid out in its box, the same for every backend: one line when it fits,
// wrapped between words at the box's width when it does not (or holds line breaks), and made
// smaller until it fits the width (and, when it wraps, the height), down to a share of its
// own size. What does not fit even at the smallest size is cut, and ends in an ellipsis: a
// single line where the box's width ends, wrapped lines after the last line the box's height
// holds. A backend's font engine measures through TextMeasure; the layout decides.
// Implements: the fitting and cutting above, greedy wrapping between words (blanks and line
// breaks), each line's width for its alignment, and the part of a text a box can show at all
// (a name of 100 KB costs what its first line costs).
// Also: a line cut into the runs of one direction each (a name in a right-to-left script among
// English words), for a font engine that shapes a run at a time and orders none.
// Does not: shape (the font engines do), break words inside, or hyphenate.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Element.h"

namespace shared {

// What to lay out: a text at a pixel size in a box of pixels.
struct TextRequest {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    engine::Align align = engine::Align::Centre;
    int boxWidth = 0;  // pixels; 0: no limit
    int boxHeight = 0;

    friend bool operator==(const TextRequest&, const TextRequest&) = default;
};

// For the caches of laid-out or rendered texts.
struct TextRequestHash {
    std::size_t operator()(const TextRequest& request) const;
};

// The font's answers at one pixel size (pixels to the em).
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // The advance width of one line of text, in pixels.
    virtual int width(std::string_view text, int pixelSize, bool bold) = 0;
    // From one line's top to the next's: the font's ascent and descent together.
    virtual int lineHeight(int pixelSize, bool bold) = 0;
};

struct TextLayout {
    int pixelSize = 0;  // after fitting
    std::vector<std::string> lines;
    std::vector<int> widths;  // of each line
    int width = 0;            // of the widest line
    int height = 0;           // every line's height together
    int lineHeight = 0;
    bool wrapped = false;
};

// The smallest a text is made to fit its box, as a share of its own size.
inline constexpr float smallestTextShare = 0.35f;

// The smallest pixel size a text of `pixelSize` is made to fit its box.
int smallestTextSize(int pixelSize);

TextLayout layOutText(const TextRequest& request, TextMeasure& measure);

// As much of a text as a box can show at any size the layout gives it: whatever lies past it
// never fits (every character that moves the pen on moves it a pixel or more), so a request
// with only this part is laid out as the whole text would be.
std::string_view shownPart(std::string_view text, int pixelSize, int boxWidth, int boxHeight);

// The lines of `text` at most `width` pixels wide (0: no limit), broken between words; a word
// wider than that stands alone on its line. Line breaks in the text always break.
std::vector<std::string> wrapText(std::string_view text, int width, int pixelSize, bool bold,
                                  TextMeasure& measure);

// A stretch of a line written in one direction.
struct DirectionRun {
    std::string_view text;
    bool rightToLeft = false;
    // The script to shape a right-to-left run in, as ISO 15924 names it ("Arab", "Hebr", ...).
    const char* script = nullptr;

    // The script by its name: the same name may be two copies of the literal in two places.
    friend bool operator==(const DirectionRun& a, const DirectionRun& b) {
        auto name = [](const char* s) { return std::string_view(s ? s : ""); };
        return a.text == b.text && a.rightToLeft == b.rightToLeft && name(a.script) == name(b.script);
    }
};

// A line cut into runs, in the order of its text, which is the order they are drawn in from
// the left: the app's own texts are left to right, and a name in a right-to-left script is a
// run among them, drawn from the right within itself. A right-to-left run reaches from a
// character of a right-to-left script (Hebrew, Arabic, Syriac, Thaana, N'Ko, ...) to the last
// one before a letter of a left-to-right script, with the blanks, digits and marks between;
// whatever lies around it belongs to the left-to-right runs. A line with no right-to-left
// character is one run.
std::vector<DirectionRun> directionRuns(std::string_view line);

}  // namespace shared
