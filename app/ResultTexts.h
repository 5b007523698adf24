#pragma once

// The words of a match's result, as the final result screen puts them and the archive's
// result view repeats them.

#include <cstdint>
#include <optional>
#include <string>

#include "app/rules/Set.h"

namespace app {

// "ANN v/s BOB  2 - 1": two blanks before the sets won, a hyphen with a blank on each side.
std::string matchBetween(const std::string& name1, const std::string& name2, std::int64_t sets1,
                         std::int64_t sets2);
// "Single Match" for 1, "Double Match" for 2; null for any other kind.
const char* matchKind(std::int64_t match);
// The result panel's message: the winner's name and what the set has won it, in the words of
// its end ("ANN has own the set.", at the cap "ANN team has own the match.").
std::string resultMessage(const std::string& winner, rules::SetEnd end, bool winsMatch);
// A match the referee has awarded: "The match is awarded to ANN."
std::string awardedMessage(const std::string& winner);
// The toss winner's name and the sentence of its choice (1 serve, 2 receive, 3 court): "ANN
// had own the toss and selected to serve."; none for any other choice.
std::optional<std::string> tossLine(const std::string& tossWinner, std::int64_t choice);
// "1 Set of 11 points.", "3 Sets of 11 points.".
std::string setsDescription(std::int64_t setCount, std::int64_t points);

}  // namespace app
