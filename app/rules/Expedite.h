#pragma once

// The expedite system, as pure functions. It comes into operation when a set is unfinished
// after 10 minutes' play, unless both sides have scored at least 9 points, or at any earlier
// time when both sides ask for it. If the ball is in play when the time is up, the rally is
// interrupted and play restarts with service by the player who served in it; if not, by the
// player who received in the rally before. From then on the service changes hands after
// every point (app/rules/Set.h), and when the receiving side makes 13 good returns in a rally
// it scores the point. Once in, it stays in for the rest of the match: every later set is
// played under it from its first point, its first server as the order of the match gives.
// Nothing here knows the board or the record.

#include <cstdint>
#include <optional>

#include "app/rules/Set.h"

namespace app::rules {

inline constexpr std::int64_t expeditePlayUs = 10 * 60 * 1'000'000;
inline constexpr std::int64_t expediteSparedAt = 9;  // points each side has scored
inline constexpr std::int64_t expediteReturns = 13;

enum class BallInPlay { Yes, No };

// Whether the time limit brings the system in now, in a set that has been played for
// `playUs`: the set goes on, the system is not in yet, and not both sides have 9 points.
bool expediteDue(const Set& set, std::int64_t playUs);

// How the system runs in the set from now on, when it comes in at the set's score: by the
// time limit (the ball in play or not) or at the sides' request (between rallies, so the ball
// is not in play). Before the set's first point its first server serves, as in a set that
// is played under the system from the start.
ExpediteStart expediteFrom(const Set& set, BallInPlay ball);
// A later set of the match: under the system from its first point.
inline constexpr ExpediteStart expediteFromTheStart{};

// When the system came into the match: the set (numbered from 1) and how it ran in it.
struct ExpediteSince {
    std::int64_t set = 1;
    ExpediteStart start;

    bool operator==(const ExpediteSince&) const = default;
};
// How the system runs in set `set` of a match it came into `since`: as it came in, in its
// own set; from the first point, in every later one; not at all in the sets before.
std::optional<ExpediteStart> expediteInSet(const ExpediteSince& since, std::int64_t set);

// Whether the receiver's good returns in the rally score the point for it.
constexpr bool returnsScore(std::int64_t returns) { return returns >= expediteReturns; }

}  // namespace app::rules
