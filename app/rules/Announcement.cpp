#include "app/rules/Announcement.h"

namespace app::rules {

std::string announcement(const std::array<std::string, 2>& names, const Set& set, Stake won) {
    auto name = [&](Side side) {
        const std::string& given = names[index(side)];
        return given.empty() ? "side " + std::to_string(number(side)) : given;
    };
    std::string line = name(Side::One) + " " + std::to_string(set.score(Side::One)) + ", " + name(Side::Two) +
                       " " + std::to_string(set.score(Side::Two));
    if (auto result = set.result())
        return line + ", " + name(result->winner) +
               (won == Stake::Match ? " wins the match" : " wins the set");
    if (auto server = set.server()) return line + ", " + name(*server) + " to serve";
    return line;
}

}  // namespace app::rules
