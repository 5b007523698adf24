#include "app/ResultTexts.h"

namespace app {

std::string matchBetween(const std::string& name1, const std::string& name2, std::int64_t sets1,
                         std::int64_t sets2) {
    return name1 + " v/s " + name2 + "  " + std::to_string(sets1) + " - " + std::to_string(sets2);
}

const char* matchKind(std::int64_t match) {
    return match == 1 ? "Single Match" : match == 2 ? "Double Match" : nullptr;
}

std::string resultMessage(const std::string& winner, rules::SetEnd end, bool winsMatch) {
    if (end == rules::SetEnd::Regular)
        return winner + (winsMatch ? " has own the match." : " has own the set.");
    return winner + (winsMatch ? " team has own the match." : " team has own the set.");
}

std::string awardedMessage(const std::string& winner) { return "The match is awarded to " + winner + "."; }

std::optional<std::string> tossLine(const std::string& tossWinner, std::int64_t choice) {
    const char* sentence = choice == 1   ? " had own the toss and selected to serve."
                           : choice == 2 ? " had own the toss and selected to receive."
                           : choice == 3 ? " had own the toss and selected the court."
                                         : nullptr;
    if (!sentence) return std::nullopt;
    return tossWinner + sentence;
}

std::string setsDescription(std::int64_t setCount, std::int64_t points) {
    return std::to_string(setCount) + (setCount == 1 ? " Set of " : " Sets of ") + std::to_string(points) +
           " points.";
}

}  // namespace app
