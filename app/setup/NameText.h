#pragma once

// The text rules of the name inputs: names are kept in upper case, and their length is
// counted in characters (engine::utf8::characterCount), not in the bytes of their text.

#include <string>

namespace app::setup {

// The text with its lower-case letters in upper case: ASCII, the Latin-1 Supplement,
// Latin Extended-A, the digraphs, Pinyin letters and regular pairs of Latin Extended-B
// (Romanian ș and ț among them) and Latin Extended Additional (Vietnamese, Welsh).
// Letters whose upper case is not one character of its own (ß, ŉ) and every other
// character are kept, so a name never changes its length. Bytes that are not valid UTF-8
// are copied unchanged, each one character as engine/Utf8.h counts them.
std::string upperCase(const std::string& text);

}  // namespace app::setup
