#pragma once

// Text of every kind a user (or a keyboard, or a paste) can put into a name field: plain
// and long names, emoji with skin tones and joiners, combining marks, right-to-left scripts
// and their overrides, wide characters, control characters, bytes that are not UTF-8, and
// text that means something to JSON, printf or SQL. Nothing a script line cannot carry: no
// line break, no carriage return at the end.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace probe {

using Random = std::mt19937_64;

struct TypedText {
    std::string kind;
    std::string text;
};

// One text of a kind chosen at random.
TypedText randomText(Random& random);

// The names of the kinds, in the order randomText chooses among them.
const std::vector<std::string>& textKinds();

// The text as a script's `type` line carries it.
std::string carriable(std::string text);

}  // namespace probe
