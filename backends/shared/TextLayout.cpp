#include "backends/shared/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Utf8.h"

namespace shared {

namespace {

// The widest word of a text, in pixels: wrapping breaks lines between words only.
int widestWord(std::string_view text, int pixelSize, bool bold, TextMeasure& measure) {
    int widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start)
            widest = std::max(widest, measure.width(text.substr(start, end - start), pixelSize, bold));
        start = end + 1;
    }
    return widest;
}

TextLayout finish(std::vector<std::string> lines, int pixelSize, bool bold, bool wrapped,
                  TextMeasure& measure) {
    TextLayout out;
    out.pixelSize = pixelSize;
    out.wrapped = wrapped;
    out.lineHeight = std::max(1, measure.lineHeight(pixelSize, bold));
    for (const std::string& line : lines) {
        int w = line.empty() ? 0 : measure.width(line, pixelSize, bold);
        out.widths.push_back(w);
        out.width = std::max(out.width, w);
    }
    out.height = out.lineHeight * static_cast<int>(lines.size());
    out.lines = std::move(lines);
    return out;
}

constexpr const char* ellipsis = "\xe2\x80\xa6";

// The blocks of the scripts written right to left, with the script each is shaped in.
struct RightToLeftBlock {
    char32_t first, last;
    const char* script;
};
constexpr RightToLeftBlock rightToLeftBlocks[] = {
    {0x0590, 0x05FF, "Hebr"}, {0x0600, 0x06FF, "Arab"},   {0x0700, 0x074F, "Syrc"},
    {0x0750, 0x077F, "Arab"}, {0x0780, 0x07BF, "Thaa"},   {0x07C0, 0x07FF, "Nkoo"},
    {0x0800, 0x083F, "Samr"}, {0x0840, 0x085F, "Mand"},   {0x0860, 0x086F, "Syrc"},
    {0x0870, 0x08FF, "Arab"}, {0xFB1D, 0xFB4F, "Hebr"},   {0xFB50, 0xFDFF, "Arab"},
    {0xFE70, 0xFEFE, "Arab"}, {0x10800, 0x10FFF, "Zzzz"}, {0x1E800, 0x1EFFF, "Zzzz"},
};

const char* rightToLeftScript(char32_t c) {
    for (const RightToLeftBlock& b : rightToLeftBlocks)
        if (c >= b.first && c <= b.last) return b.script;
    return nullptr;
}

// A letter of a script written left to right: what ends a right-to-left run. Blanks,
// punctuation, digits, symbols and marks are neither, and go with what is around them.
bool leftToRightLetter(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c < 0x0300) return c >= 0x00C0 && c != 0x00D7 && c != 0x00F7;
    if (c < 0x0370) return false;  // combining marks
    if (c < 0x0590) return true;   // Greek, Cyrillic, Armenian
    if (c < 0x0900) return false;  // right to left
    if (c < 0x2000) return true;   // the scripts of India and South-East Asia, Georgian, ...
    if (c < 0x2C00) return false;  // punctuation, symbols, arrows, ...
    if (c < 0x2E00) return true;
    if (c < 0x3040) return false;
    if (c < 0xD800) return true;  // kana, CJK, Hangul, ...
    if (c >= 0xF900 && c < 0xFB00) return true;
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return true;
    return c >= 0x20000 && c < 0x30000;
}

// The text cut after `count` characters, without the blanks before the cut, and an ellipsis.
std::string cutAfter(std::string_view text, std::size_t count) {
    std::string_view kept = engine::utf8::firstCharacters(text, count);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\n')) kept.remove_suffix(1);
    return std::string(kept) + ellipsis;
}

// The text cut after as many characters as `fits` allows, found by halving; the ellipsis
// alone when no character fits.
std::string longestCut(std::string_view text, const std::function<bool(const std::string&)>& fits) {
    std::size_t lo = 0, hi = engine::utf8::characterCount(text);
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(cutAfter(text, mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    return cutAfter(text, lo);
}

}  // namespace

int smallestTextSize(int pixelSize) { return std::max(6, static_cast<int>(pixelSize * smallestTextShare)); }

std::string_view shownPart(std::string_view text, int pixelSize, int boxWidth, int boxHeight) {
    // The lines the box holds at the smallest size, no taller than that size, each of as many
    // characters as the box has pixels across; and as many again for marks that combine
    // with a neighbour and move the pen by nothing.
    std::size_t lines = static_cast<std::size_t>(std::max(boxHeight, 0) / smallestTextSize(pixelSize)) + 1;
    std::size_t most = 2 * lines * static_cast<std::size_t>(std::max(boxWidth, 0) + 1) + 16;
    std::string_view shown = text.size() <= most ? text : engine::utf8::firstCharacters(text, most);
    // One line more than the box holds is still too many, as the whole text is.
    std::size_t at = 0;
    for (std::size_t line = 0; line <= lines && at != std::string_view::npos; ++line)
        at = shown.find('\n', at + (line > 0));
    return at == std::string_view::npos ? shown : shown.substr(0, at);
}

std::size_t TextRequestHash::operator()(const TextRequest& r) const {
    std::size_t h = std::hash<std::string>()(r.text);
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(r.pixelSize));
    mix(r.bold);
    mix(static_cast<std::size_t>(r.align));
    mix(static_cast<std::size_t>(r.boxWidth));
    mix(static_cast<std::size_t>(r.boxHeight));
    return h;
}

std::vector<std::string> wrapText(std::string_view text, int width, int pixelSize, bool bold,
                                  TextMeasure& measure) {
    std::vector<std::string> lines;
    std::size_t paragraphStart = 0;
    while (paragraphStart <= text.size()) {
        std::size_t paragraphEnd = text.find('\n', paragraphStart);
        if (paragraphEnd == std::string_view::npos) paragraphEnd = text.size();
        std::string_view paragraph = text.substr(paragraphStart, paragraphEnd - paragraphStart);
        std::string line;
        std::size_t start = 0;
        while (start <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', start);
            if (end == std::string_view::npos) end = paragraph.size();
            std::string_view word = paragraph.substr(start, end - start);
            start = end + 1;
            if (word.empty()) continue;
            std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (!line.empty() && width > 0 && measure.width(longer, pixelSize, bold) > width) {
                lines.push_back(std::move(line));
                line = std::string(word);
            } else {
                line = std::move(longer);
            }
        }
        // A text that ends with a line break has no empty line after it.
        if (paragraphEnd < text.size() || !paragraph.empty()) lines.push_back(std::move(line));
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

std::vector<DirectionRun> directionRuns(std::string_view line) {
    std::vector<DirectionRun> runs;
    std::size_t runStart = 0;      // where the current left-to-right run starts
    std::size_t rtlStart = 0;      // where the right-to-left run under way starts
    std::size_t rtlEnd = 0;        // and its last right-to-left character's end
    const char* script = nullptr;  // set while a right-to-left run is under way
    auto closeRightToLeft = [&] {
        if (rtlStart > runStart) runs.push_back({line.substr(runStart, rtlStart - runStart), false, nullptr});
        runs.push_back({line.substr(rtlStart, rtlEnd - rtlStart), true, script});
        runStart = rtlEnd;
        script = nullptr;
    };
    for (std::size_t at = 0; at < line.size();) {
        engine::utf8::Character c = engine::utf8::decode(line, at);
        const char* rtl = c.valid ? rightToLeftScript(c.codePoint) : nullptr;
        if (rtl) {
            if (!script) {
                rtlStart = at;
                script = rtl;
            }
            rtlEnd = at + c.length;
        } else if (script && c.valid && leftToRightLetter(c.codePoint)) {
            closeRightToLeft();
        }
        at += c.length;
    }
    if (script) closeRightToLeft();
    if (runStart < line.size() || runs.empty()) runs.push_back({line.substr(runStart), false, nullptr});
    return runs;
}

TextLayout layOutText(const TextRequest& r, TextMeasure& measure) {
    if (r.text.empty() || r.pixelSize <= 0) return {};
    const bool breaks = r.text.find('\n') != std::string::npos;
    const int smallest = smallestTextSize(r.pixelSize);
    // A text keeps its size when it fits. Otherwise a box with room for one line only makes
    // it smaller until it fits that line; a taller box wraps it between words (never
    // inside one) and makes it smaller until the lines fit the box's height.
    int size = r.pixelSize;
    bool wrap = false;
    bool fits = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int w = measure.width(r.text, size, r.bold);
        int lineHeight = std::max(1, measure.lineHeight(size, r.bold));
        bool roomForLines = r.boxHeight <= 0 || r.boxHeight * 1.1f >= 2 * lineHeight;
        if (!breaks && (r.boxWidth <= 0 || w <= r.boxWidth)) {
            wrap = false;
            fits = true;
            break;
        }
        if (size <= smallest) {
            wrap = breaks || roomForLines;
            break;
        }
        int next = size;
        if (!breaks && !roomForLines) {
            next = static_cast<int>(size * static_cast<float>(r.boxWidth) / w);
        } else {
            int word = widestWord(r.text, size, r.bold, measure);
            if (word > r.boxWidth) {
                next = static_cast<int>(size * static_cast<float>(r.boxWidth) / word);
            } else {
                wrap = true;
                auto lines =
                    static_cast<int>(wrapText(r.text, r.boxWidth, size, r.bold, measure).size()) * lineHeight;
                if (r.boxHeight <= 0 || lines <= r.boxHeight * 1.1f) {
                    fits = true;
                    break;
                }
                next = static_cast<int>(size * std::sqrt(r.boxHeight * 1.1f / lines));
            }
        }
        size = std::max(smallest, std::min(size - 1, next));
    }
    // What still does not fit is cut: one line at the box's width, wrapped lines after the
    // last that the box's height holds (with the tenth the fitting allows), none wider than
    // the box (a word longer than a line is not broken).
    std::string shown = r.text;
    if (!fits && !wrap && r.boxWidth > 0) {
        auto narrow = [&](const std::string& t) { return measure.width(t, size, r.bold) <= r.boxWidth; };
        if (!narrow(shown)) shown = longestCut(r.text, narrow);
    } else if (!fits && wrap && r.boxHeight > 0) {
        const int lineHeight = std::max(1, measure.lineHeight(size, r.bold));
        auto inBox = [&](const std::string& t) {
            std::vector<std::string> lines = wrapText(t, r.boxWidth, size, r.bold, measure);
            if (static_cast<float>(lines.size()) * lineHeight > r.boxHeight * 1.1f) return false;
            return std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return r.boxWidth <= 0 || measure.width(line, size, r.bold) <= r.boxWidth;
            });
        };
        if (!inBox(shown)) shown = longestCut(r.text, inBox);
    }
    if (!wrap) return finish({shown}, size, r.bold, false, measure);
    return finish(wrapText(shown, r.boxWidth, size, r.bold, measure), size, r.bold, true, measure);
}

}  // namespace shared
