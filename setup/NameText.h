#pragma once

// The text rules of the name inputs: names are kept in upper case, and their length is
// counted in characters, not in the bytes of their UTF-8 text.

#include <cstddef>
#include <string>

namespace setup {

// The number of characters (code points) of a UTF-8 text. A stray byte that starts no
// valid sequence counts as one character.
std::size_t characterCount(const std::string& text);

// The text with its lower-case letters in upper case: ASCII, the Latin-1 Supplement,
// Latin Extended-A, the digraphs, Pinyin letters and regular pairs of Latin Extended-B
// (Romanian ș and ț among them) and Latin Extended Additional (Vietnamese, Welsh).
// Letters whose upper case is not one character of its own (ß, ŉ) and every other
// character are kept, so a name never changes its length. Bytes that are not valid UTF-8
// are copied unchanged.
std::string upperCase(const std::string& text);

}  // namespace setup
