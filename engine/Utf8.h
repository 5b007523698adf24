#pragma once

// UTF-8 texts cut into characters, one rule for every place that counts, cuts or edits
// typed text.
//
// A character is a well-formed UTF-8 sequence (the shortest form of a code point up to
// U+10FFFF that is not a surrogate), or else a single byte: a stray continuation byte, a
// lead byte whose sequence is cut short or broken, each byte of an overlong form or of an
// encoded surrogate. So every byte belongs to exactly one character, an invalid byte is
// never merged into a neighbour nor dropped, and a prefix of a text is cut into the same
// characters as the text itself: cutting after n characters or removing the last one never
// splits a valid sequence and leaves every other character as it was.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

struct Character {
    char32_t codePoint = 0;  // the byte's value when not valid
    std::size_t length = 1;  // in bytes
    bool valid = false;
};

// The character that starts at byte `at` (< text.size()).
Character decode(std::string_view text, std::size_t at);
// Appends a code point (up to U+10FFFF, not a surrogate) as UTF-8.
void encode(char32_t codePoint, std::string& out);

std::size_t characterCount(std::string_view text);
// The text up to and without its character number `count` (counted from 0); the whole
// text when it has no more than `count` characters.
std::string_view firstCharacters(std::string_view text, std::size_t count);
std::string_view withoutLastCharacter(std::string_view text);

}  // namespace engine::utf8
