#pragma once

// The points of a set in the order they were played, read from the board's two point
// history rows: item by item, the side whose row holds a number won that point, and the
// number is that side's count after it (" 1 2 -" beside " - - 1": side 1, side 1, side 2).
//
// A point taken back stays in the rows unless it was the set's last point when it went, so
// the rows may hold more points than the score. The points that stand are, for each count
// from 1 up to a side's score, the latest point that brought the side to that count: a
// take-back always removes a side's top count, and a point scored again gets it back.
//
// The rows themselves: each point adds one item to both, the winner's new count to its own
// row and " -" to the other's. A point taken back while it is still the set's last leaves
// the rows; an older one stays in them, as the rally was played.

#include <cstdint>
#include <string>
#include <vector>

#include "app/rules/Set.h"

namespace app::rules {

struct PlayedPoint {
    Side side;
    std::int64_t count;  // the side's points after it
};

// The items of the two rows, in order, up to the first item that is not a point.
std::vector<PlayedPoint> playedPoints(const std::string& rowA, const std::string& rowB);

// The sides of the points that stand at a score of a : b, in the order they were played.
std::vector<Side> standingPoints(const std::vector<PlayedPoint>& played, std::int64_t a, std::int64_t b);

// The set the rows and the score make: its standing points in the order the rows give.
Set setOfRows(SetRules rules, const std::string& rowA, const std::string& rowB,
              std::array<std::int64_t, 2> score);

// The two rows, side 1's first.
using Rows = std::array<std::string, 2>;
// The rows after a point to `side` that brought it to `count`.
Rows rowsAfterPoint(Rows rows, Side side, std::int64_t count);
// The rows after the side's point that had brought it to `count` was taken back.
Rows rowsAfterTakeBack(Rows rows, Side side, std::int64_t count);

}  // namespace app::rules
