#pragma once

// The words of a match's result, as the final result screen puts them and the archive's
// result view repeats them.

#include <cstdint>
#include <string>

namespace app {

// "ANN v/s BOB  2 - 1": two blanks before the sets won, a hyphen with a blank on each side.
std::string matchBetween(const std::string& name1, const std::string& name2, std::int64_t sets1,
                         std::int64_t sets2);
// "Single Match" for 1, "Double Match" for 2; null for any other kind.
const char* matchKind(std::int64_t match);
// What follows the toss winner's name for a choice (1 serve, 2 receive, 3 court); null for
// any other choice.
const char* tossSentence(std::int64_t choice);
// "1 Set of 11 points.", "3 Sets of 11 points.".
std::string setsDescription(std::int64_t setCount, std::int64_t points);

}  // namespace app
