#include "app/rules/Expedite.h"

namespace app::rules {

bool expediteDue(const Set& set, std::int64_t playUs) {
    const bool spared = set.score(Side::One) >= expediteSparedAt && set.score(Side::Two) >= expediteSparedAt;
    return playUs >= expeditePlayUs && !set.over() && !set.rules().expedite && !spared;
}

ExpediteStart expediteFrom(const Set& set, BallInPlay ball) {
    const std::int64_t points = set.pointsPlayed();
    if (points <= 0) return {0, 0};
    if (ball == BallInPlay::Yes) return {points, set.service().handOvers};
    // The receiver of the rally before serves: one hand-over on from that rally's service.
    const bool deuceRule = set.rules().pointsToWin == winningPoints;
    return {points, serviceAfter(points - 1, deuceRule, set.rules().expedite).handOvers + 1};
}

std::optional<ExpediteStart> expediteInSet(const ExpediteSince& since, std::int64_t set) {
    if (set == since.set) return since.start;
    if (set > since.set) return expediteFromTheStart;
    return std::nullopt;
}

}  // namespace app::rules
