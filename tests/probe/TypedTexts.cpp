/*
 * Makes random texts to type, sorted into named kinds, each with a maker that builds it from
 * letters or from lists of awkward pieces. randomText draws a kind, runs its maker and passes the
 * result through carriable, since a script holds one command per line and a text must not break
 * that. All chance comes from the Random passed in, so the same generator state gives the same
 * text.
 */
#include "tests/probe/TypedTexts.h"

#include <functional>
#include <utility>

namespace probe {

namespace {

// n must not be 0, as the remainder would be undefined; the lists passed here all have entries.
std::size_t below(Random& random, std::size_t n) { return static_cast<std::size_t>(random() % n); }

std::string pick(Random& random, const std::vector<std::string>& from) {
    return from[below(random, from.size())];
}

// `count` pieces taken from `from` at random, joined.
std::string pieces(Random& random, const std::vector<std::string>& from, std::size_t least,
                   std::size_t most) {
    // Both ends are included: with least 1 and most 6, below gives 0 to 5 and the count is 1 to 6.
    // `most` must not be less than `least`, or the unsigned difference wraps.
    std::string out;
    for (std::size_t n = least + below(random, most - least + 1); n > 0; --n) out += pick(random, from);
    return out;
}

// Counts as pieces does; a `least` of 0 may give an empty text, which the makers use for an
// optional start or end.
std::string letters(Random& random, std::size_t least, std::size_t most) {
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    for (std::size_t n = least + below(random, most - least + 1); n > 0; --n)
        out += alphabet[below(random, alphabet.size())];
    return out;
}

const std::vector<std::string> emoji = {
    "\U0001F3D3",                                                  // table tennis
    "\U0001F44D\U0001F3FD",                                        // thumbs up, a skin tone
    "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",  // a family joined by ZWJs
    "\U0001F1E9\U0001F1EA",                                        // a flag: two regional indicators
    "\u2764\uFE0F",                                                // a heart with its emoji selector
    "\U0001F600",
    "\U0001F3C6",
    "#\uFE0F\u20E3",  // a keycap
};
// One entry is an accent with no letter of its own, so it lands on whatever comes before it, or on
// nothing at the start of a text.
const std::vector<std::string> combining = {
    "e\u0301",
    "Zoe\u0308",
    "n\u0303",
    "\u0301",
    "a\u0300\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308\u0309",
    "\u1100\u1161\u11A8",  // a Hangul syllable in three jamo
};
const std::vector<std::string> rightToLeft = {
    "\u0645\u062D\u0645\u062F",  // Arabic
    "\u05E9\u05DC\u05D5\u05DD",  // Hebrew
    "\u202Eann",                 // a right-to-left override
    "\u200Fbob\u200E",           // direction marks
    "\u0627\u0644\u0644\u0647 ann",
};
const std::vector<std::string> wide = {"\u674E\u5C0F\u9F99", "\uFF21\uFF22\uFF23", "\u3042\u3044",
                                       "\uD55C\uAE00"};
// The NUL is built by count and character, because a string made from the literal "\0" would end
// before it and be empty.
const std::vector<std::string> control = {
    "\t",     std::string(1, '\0'),
    "\x01",   "\x1b[31m",
    "\x7f",   "\r",
    "\b",     "\f",
    "\v",     "\u0085",
    "\u2028", "\uFEFF",
    "\u200B",
};
const std::vector<std::string> notUtf8 = {
    "\xff",
    "\xfe\xff",
    "\xc0\x80",  // an overlong NUL
    "\x80",
    "\xbf\xbf",              // continuation bytes alone
    "\xe2\x82",              // a sequence cut short
    "\xed\xa0\x80",          // a UTF-16 surrogate
    "\xf4\x90\x80\x80",      // past U+10FFFF
    "\xf8\x88\x80\x80\x80",  // five bytes
};
// Pieces that mean something to quoting, format strings, JSON, markup, SQL, paths or a shell, and
// so show where a text is read as more than text.
const std::vector<std::string> hostile = {
    "\"", "\\", "\\u0000", "%s%n%x", "{\"a\":1}", "<b>x</b>", "' OR 1=1 --", "); DROP TABLE settings; --",
    "..", "/",  "${HOME}", "`id`",   "#",
};

using Maker = std::function<std::string(Random&)>;

// The one table of kinds: textKinds and randomText both read it, so a kind added here is drawn and
// listed with no other change.
const std::vector<std::pair<std::string, Maker>>& makers() {
    static const std::vector<std::pair<std::string, Maker>> all = {
        {"plain", [](Random& r) { return letters(r, 1, 12); }},
        {"empty", [](Random&) { return std::string(); }},
        {"blanks",
         [](Random& r) {
             // One to four blanks, up to three letters, up to two blanks. With no letters the text
             // is blanks alone.
             return std::string(1 + below(r, 4), ' ') + letters(r, 0, 3) + std::string(below(r, 3), ' ');
         }},
        {"long", [](Random& r) { return letters(r, 24, 300); }},
        {"emoji", [](Random& r) { return pieces(r, emoji, 1, 30); }},
        {"combining marks", [](Random& r) { return letters(r, 0, 3) + pieces(r, combining, 1, 12); }},
        {"right-to-left", [](Random& r) { return pieces(r, rightToLeft, 1, 4); }},
        {"wide", [](Random& r) { return pieces(r, wide, 1, 10); }},
        {"control characters",
         [](Random& r) { return letters(r, 0, 3) + pieces(r, control, 1, 6) + letters(r, 0, 3); }},
        {"invalid UTF-8",
         [](Random& r) { return letters(r, 0, 3) + pieces(r, notUtf8, 1, 6) + letters(r, 0, 3); }},
        {"hostile", [](Random& r) { return pieces(r, hostile, 1, 3); }},
        {"mixed",
         [](Random& r) {
             // Pointers, so the lists are not copied for each text. Two to six pieces are drawn,
             // each from a group chosen anew, so one text can join valid and invalid UTF-8.
             const std::vector<const std::vector<std::string>*> groups = {
                 &emoji, &combining, &rightToLeft, &wide, &control, &notUtf8, &hostile};
             std::string out;
             for (std::size_t n = 2 + below(r, 5); n > 0; --n)
                 out += pick(r, *groups[below(r, groups.size())]);
             return out;
         }},
    };
    return all;
}

}  // namespace

const std::vector<std::string>& textKinds() {
    // Built once from the table and in its order, so callers can keep the reference.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, make] : makers()) out.push_back(name);
        return out;
    }();
    return names;
}

TypedText randomText(Random& random) {
    const auto& [kind, make] = makers()[below(random, makers().size())];
    // Applied to every kind, though it matters for those that can draw "\r" as their last piece.
    return {kind, carriable(make(random))};
}

std::string carriable(std::string text) {
    // Newlines go first, because removing one can bring a '\r' to the end: "a\r\n" becomes "a\r"
    // and then "a". In the other order the '\r' would stay, and a reader that strips CRLF ends
    // would lose it.
    std::erase(text, '\n');
    while (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace probe
