#include "app/rules/Intervals.h"

namespace app::rules {

bool towellingMoment(const Set& set) {
    const std::int64_t points = set.pointsPlayed();
    if (points <= 0 || set.over()) return false;
    return points % towelEvery == 0 || set.endsChangedAt() == points;
}

}  // namespace app::rules
