#include "app/setup/NameText.h"

#include "engine/Utf8.h"

namespace app::setup {

namespace {

bool within(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

// In a run of upper/lower pairs the lower-case letter is the one of the other parity
// than the run's first (upper-case) letter.
char32_t pairUpper(char32_t cp, char32_t firstUpper) { return (cp - firstUpper) % 2 == 1 ? cp - 1 : cp; }

char32_t upper(char32_t cp) {
    if (within(cp, U'a', U'z')) return cp - 0x20;
    if (cp < 0xE0) return cp;
    // Latin-1 Supplement: à to þ, except the division sign; ÿ.
    if (within(cp, 0xE0, 0xFE) && cp != 0xF7) return cp - 0x20;
    if (cp == 0xFF) return 0x178;
    // Latin Extended-A.
    if (cp == 0x131) return U'I';
    if (cp == 0x17F) return U'S';
    if (within(cp, 0x100, 0x137) && cp != 0x130) return pairUpper(cp, 0x100);
    if (within(cp, 0x139, 0x148)) return pairUpper(cp, 0x139);
    if (within(cp, 0x14A, 0x177)) return pairUpper(cp, 0x14A);
    if (within(cp, 0x179, 0x17E)) return pairUpper(cp, 0x179);
    // Latin Extended-B: the digraphs (dž, lj, nj, dz), Pinyin's tone letters and the
    // regular pairs (Croatian, Romanian ș and ț, Livonian).
    if (within(cp, 0x1C4, 0x1CC)) return 0x1C4 + (cp - 0x1C4) / 3 * 3;
    if (within(cp, 0x1F1, 0x1F3)) return 0x1F1;
    if (within(cp, 0x1CD, 0x1DC)) return pairUpper(cp, 0x1CD);
    if (cp == 0x1DD) return 0x18E;
    if (within(cp, 0x1DE, 0x1EF) || within(cp, 0x1F4, 0x1F5) || within(cp, 0x1F8, 0x21F) ||
        within(cp, 0x222, 0x233))
        return pairUpper(cp, cp & ~char32_t{1});
    // Latin Extended Additional: Vietnamese, Welsh and the rest, all in even/odd pairs.
    if (within(cp, 0x1E00, 0x1E95) || within(cp, 0x1EA0, 0x1EFF)) return pairUpper(cp, 0x1E00);
    return cp;
}

}  // namespace

std::string upperCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        engine::utf8::Character d = engine::utf8::decode(text, at);
        if (d.valid)
            engine::utf8::encode(upper(d.codePoint), out);
        else
            out += text[at];
        at += d.length;
    }
    return out;
}

}  // namespace app::setup
