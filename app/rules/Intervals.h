#pragma once

// The breaks in a match, as pure values and functions: up to 2 minutes' practice before the
// match, up to 1 minute's interval between two sets, and brief breaks for towelling only
// after every 6 points from the start of each set and at the change of ends in the last set
// the match can need. None of them is forced: the umpire starts play when the players are
// ready. Nothing here knows the board or the record.

#include <cstdint>

#include "app/rules/Set.h"

namespace app::rules {

inline constexpr std::int64_t practiceUs = 2 * 60 * 1'000'000;
inline constexpr std::int64_t intervalUs = 60 * 1'000'000;
inline constexpr std::int64_t towelEvery = 6;

// Whether the players may towel before the next rally, at the set's score.
bool towellingMoment(const Set& set);

}  // namespace app::rules
