#pragma once

// What the board says in words after each point, for whoever cannot see it: a screen
// reader's live region, and an umpire's call. One line: each side's name and points, side 1
// first, then who serves the next rally, or what the point that ended the set won.
//   "ANN 5, BOB 3, ANN to serve"
//   "ANN 11, BOB 9, ANN wins the set"       "ANN 11, BOB 9, ANN wins the match"
// Nothing here knows the board or the record.

#include <array>
#include <string>

#include "app/rules/Match.h"
#include "app/rules/Set.h"

namespace app::rules {

// `names` are the sides' names, side 1 first ("side 1" and "side 2" stand in for an empty
// one); `won` is what the set's last point won once the set is over (the set or the match).
std::string announcement(const std::array<std::string, 2>& names, const Set& set, Stake won = Stake::Set);

}  // namespace app::rules
