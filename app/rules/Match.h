#pragma once

// The rules of a match of 1, 3, 5 or 7 sets, as pure functions: who wins a set and the
// match, when the last set the match can need is in play, and what a side's next point
// would win. Nothing here knows the board or the record.

#include <array>
#include <cstdint>

#include "app/rules/Set.h"

namespace app::rules {

bool validSetCount(std::int64_t setCount);
// 1, 2, 3 or 4: a side that has won this many sets has won the match.
std::int64_t setsToWin(std::int64_t setCount);
// Whether the set a side has just won wins it the match, by the sets it had won before it.
bool winsMatch(std::int64_t setCount, std::int64_t setsWonBefore);
// Whether set number `set` is the last the match can need.
bool lastPossibleSet(std::int64_t setCount, std::int64_t set);
// The side a finished set is counted for: the one with more points (with equal scores, side 2).
Side setWinner(std::int64_t a, std::int64_t b);
// The side whose sets won have reached what wins the match, if any.
std::optional<Side> matchWinner(std::int64_t setCount, std::array<std::int64_t, 2> setsWon);

// What a side's next point would win.
enum class Stake { None, Set, Match };
Stake stakeOf(const Set& set, Side side, std::int64_t setCount, std::int64_t setsWonBefore);

}  // namespace app::rules
