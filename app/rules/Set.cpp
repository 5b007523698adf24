#include "app/rules/Set.h"

#include <algorithm>
#include <limits>

namespace app::rules {

namespace {

constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// A store may hold any count (a damaged or edited file): sums stop at the ends of the range.
std::int64_t plus(std::int64_t n, std::int64_t d) {
    if (d > 0 && n > most - d) return most;
    if (d < 0 && n < least - d) return least;
    return n + d;
}

bool odd(std::int64_t n) { return n % 2 != 0; }

// The lead of one count over another, for any two counts (it always fits in 64 unsigned bits).
std::uint64_t lead(std::int64_t high, std::int64_t low) {
    return static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
}

}  // namespace

std::optional<SetResult> setResult(std::int64_t a, std::int64_t b, std::int64_t pointsToWin) {
    if (pointsToWin != winningPoints) return std::nullopt;
    const Side ahead = a >= b ? Side::One : Side::Two;
    const std::int64_t high = std::max(a, b), low = std::min(a, b);
    if (high >= winningPoints && lead(high, low) >= 2) return SetResult{ahead, SetEnd::Regular};
    if (high >= pointCap) return SetResult{ahead, SetEnd::Cap};
    return std::nullopt;
}

Service serviceAfter(std::int64_t points, bool deuceRule, const std::optional<ExpediteStart>& expedite) {
    if (expedite && points >= expedite->from) return {plus(expedite->handOvers, points - expedite->from), 0};
    constexpr std::int64_t tenAll = 2 * (winningPoints - 1);
    if (points <= tenAll || !deuceRule) return {points / 2, points % 2};
    return {tenAll / 2 + (points - tenAll), 0};
}

Set::Set(SetRules rules, std::array<std::int64_t, 2> score, std::vector<Side> standing)
    : rules_(rules), points_(std::move(standing)) {
    for (Side side : {Side::One, Side::Two}) {
        // The known points are at most the score (none below 0), so this cannot overflow.
        const std::int64_t known = std::count(points_.begin(), points_.end(), side);
        before_[index(side)] =
            score[index(side)] - std::min(known, std::max<std::int64_t>(score[index(side)], 0));
    }
}

void Set::add(Side side) {
    points_.push_back(side);
    ++revision_;
}

bool Set::takeBack(Side side) {
    auto last = std::find(points_.rbegin(), points_.rend(), side);
    if (last != points_.rend()) {
        points_.erase(std::next(last).base());
    } else if (before_[index(side)] > 0) {
        --before_[index(side)];
    } else {
        return false;
    }
    ++revision_;
    return true;
}

bool Set::reopen() {
    const std::optional<SetResult> ended = result();
    return ended && takeBack(ended->winner);
}

std::int64_t Set::score(Side side) const {
    return plus(before_[index(side)], std::count(points_.begin(), points_.end(), side));
}

std::int64_t Set::pointsPlayed() const { return plus(score(Side::One), score(Side::Two)); }

std::optional<Side> Set::lastPoint() const {
    if (points_.empty()) return std::nullopt;
    return points_.back();
}

std::optional<SetResult> Set::result() const {
    return setResult(score(Side::One), score(Side::Two), rules_.pointsToWin);
}

bool Set::deuce() const {
    constexpr std::int64_t ten = winningPoints - 1;
    return rulesApply() && score(Side::One) >= ten && score(Side::Two) >= ten && !over();
}

bool Set::setPoint(Side side) const {
    if (over()) return false;
    std::array<std::int64_t, 2> next = {score(Side::One), score(Side::Two)};
    next[index(side)] = plus(next[index(side)], 1);
    auto after = setResult(next[0], next[1], rules_.pointsToWin);
    return after && after->winner == side;
}

Service Set::service() const { return serviceAt(pointsPlayed()); }

std::optional<Side> Set::server() const {
    if (!rules_.firstServer) return std::nullopt;
    return odd(service().handOvers) ? other(*rules_.firstServer) : *rules_.firstServer;
}

std::optional<Side> Set::receiver() const {
    if (auto s = server()) return other(*s);
    return std::nullopt;
}

bool Set::placesSwapped(Side side) const {
    bool swapped = false;
    if (rules_.firstServer) {
        // At the first, third ... change of service the first server's side has just served;
        // at the second, fourth ... the other side.
        const std::int64_t handOvers = service().handOvers;
        swapped = side == *rules_.firstServer ? odd(handOvers / 2 + handOvers % 2) : odd(handOvers / 2);
    }
    return swapped != (receivingOrderChanged() == side);
}

std::optional<std::int64_t> Set::endsChangedAt() const {
    if (!rules_.lastPossibleSet) return std::nullopt;
    // A set that opened past the moment never says when it came.
    std::array<std::int64_t, 2> counts = before_;
    if (std::max(counts[0], counts[1]) >= changeOfEndsAt) return std::nullopt;
    for (Side side : points_) {
        std::int64_t& mine = counts[index(side)];
        mine = plus(mine, 1);
        if (mine == changeOfEndsAt) return plus(counts[0], counts[1]);
    }
    return std::nullopt;
}

std::optional<Side> Set::receivingOrderChanged() const {
    if (!rules_.doubles || !rules_.firstServer) return std::nullopt;
    auto at = endsChangedAt();
    if (!at) return std::nullopt;
    Side serving = odd(serviceAt(*at).handOvers) ? other(*rules_.firstServer) : *rules_.firstServer;
    return other(serving);
}

}  // namespace app::rules
