#pragma once

// The points of a set in the order they were played, read from the board's two point
// history rows: item by item, the side whose row holds a number won that point, and the
// number is that side's count after it (" 1 2 -" beside " - - 1": side 1, side 1, side 2).
//
// A point taken back stays in the rows unless it was the set's last point when it went, so
// the rows may hold more points than the score. The points that stand are, for each count
// from 1 up to a side's score, the latest point that brought the side to that count: a
// take-back always removes a side's top count, and a point scored again gets it back.

#include <cstdint>
#include <string>
#include <vector>

#include "app/MatchRecord.h"

namespace scoreboard {

struct PlayedPoint {
    record::Side side;
    std::int64_t count;  // the side's points after it
};

// The items of the two rows, in order, up to the first item that is not a point.
std::vector<PlayedPoint> playedPoints(const std::string& rowA, const std::string& rowB);

// The sides of the points that stand at a score of a : b, in the order they were played.
std::vector<record::Side> standingPoints(const std::vector<PlayedPoint>& played, std::int64_t a,
                                         std::int64_t b);

}  // namespace scoreboard
