#pragma once

// The two sides of a match, side 1 and side 2 (team A and team B of the match record).

#include <cstddef>

namespace app::rules {

enum class Side { One, Two };

constexpr Side other(Side side) { return side == Side::One ? Side::Two : Side::One; }
// Side 1 at 0, side 2 at 1: for arrays that hold something per side.
constexpr std::size_t index(Side side) { return side == Side::One ? 0 : 1; }
constexpr Side sideAt(std::size_t i) { return i == 0 ? Side::One : Side::Two; }
// 1 or 2, as the match record and the messages write a side.
constexpr int number(Side side) { return side == Side::One ? 1 : 2; }

}  // namespace app::rules
