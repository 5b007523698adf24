#include "app/rules/Match.h"

#include <limits>

namespace app::rules {

bool validSetCount(std::int64_t n) { return n == 1 || n == 3 || n == 5 || n == 7; }

std::int64_t setsToWin(std::int64_t n) { return n / 2 + 1; }

bool winsMatch(std::int64_t n, std::int64_t setsWonBefore) {
    // (n - 1) / 2 for any count a store may hold.
    const std::int64_t before = n == std::numeric_limits<std::int64_t>::min() ? n / 2 : (n - 1) / 2;
    return n == 1 || setsWonBefore == before;
}

bool lastPossibleSet(std::int64_t n, std::int64_t set) { return validSetCount(n) && (n == 1 || set == n); }

Side setWinner(std::int64_t a, std::int64_t b) { return a > b ? Side::One : Side::Two; }

std::optional<Side> matchWinner(std::int64_t n, std::array<std::int64_t, 2> setsWon) {
    if (!validSetCount(n)) return std::nullopt;
    for (Side side : {Side::One, Side::Two})
        if (setsWon[index(side)] >= setsToWin(n)) return side;
    return std::nullopt;
}

Stake stakeOf(const Set& set, Side side, std::int64_t n, std::int64_t setsWonBefore) {
    if (!set.setPoint(side)) return Stake::None;
    return winsMatch(n, setsWonBefore) ? Stake::Match : Stake::Set;
}

}  // namespace app::rules
