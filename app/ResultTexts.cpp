#include "app/ResultTexts.h"

namespace app {

std::string matchBetween(const std::string& name1, const std::string& name2, std::int64_t sets1,
                         std::int64_t sets2) {
    return name1 + " v/s " + name2 + "  " + std::to_string(sets1) + " - " + std::to_string(sets2);
}

const char* matchKind(std::int64_t match) {
    return match == 1 ? "Single Match" : match == 2 ? "Double Match" : nullptr;
}

const char* tossSentence(std::int64_t choice) {
    return choice == 1   ? " had own the toss and selected to serve."
           : choice == 2 ? " had own the toss and selected to receive."
           : choice == 3 ? " had own the toss and selected the court."
                         : nullptr;
}

std::string setsDescription(std::int64_t setCount, std::int64_t points) {
    return std::to_string(setCount) + (setCount == 1 ? " Set of " : " Sets of ") + std::to_string(points) +
           " points.";
}

}  // namespace app
