#include "app/MatchRecord.h"

#include <algorithm>
#include <limits>

#include "engine/Check.h"

namespace app::record {

const std::vector<std::string>& fixedKeys() {
    static const std::vector<std::string> keys = {
        key::match,         key::Set,           key::noOfPoints,    key::Team1Name,      key::Team2Name,
        key::Teamd1Name,    key::Teamd2Name,    key::toss,          key::choiceSelected, key::Originalserve,
        key::serve,         key::positionTeam1, key::positionTeam2, key::CurrentSet,     key::TeamAScore,
        key::TeamBScore,    key::ownTeamA,      key::ownTeamB,      key::serveDo,        key::changingSet,
        key::timeOutTeam11, key::timeOutTeam21};
    return keys;
}

bool hasSetRecord(int n, int k) { return (n == 1 || n == 3 || n == 5 || n == 7) && k >= 1 && k <= n; }

namespace {

std::string setRecordKey(const char* family, int n, int k) {
    if (!hasSetRecord(n, k)) return {};
    return family + std::to_string(n) + std::to_string(k);
}

}  // namespace

std::string setScoreKey(int n, int k) { return setRecordKey("Set", n, k); }
std::string hourKey(int n, int k) { return setRecordKey("hour", n, k); }
std::string minKey(int n, int k) { return setRecordKey("min", n, k); }
std::string secKey(int n, int k) { return setRecordKey("sec", n, k); }

std::string historyKey(int k, Side side) {
    KESTRELMARK_CHECK(k >= 1 && k <= 7, "historyKey: sets run from 1 to 7");
    return "finalSet" + std::to_string(k) + (side == Side::One ? "ADisplayScore" : "BDisplayScore");
}

std::optional<int> historySet(std::int64_t n, std::int64_t k) {
    if (n == 1) return 1;
    if (!hasSetRecord(static_cast<int>(std::clamp<std::int64_t>(n, 0, 8)),
                      static_cast<int>(std::clamp<std::int64_t>(k, 0, 8))))
        return std::nullopt;
    return static_cast<int>(k);
}

bool setInPlayCounted(std::int64_t setCount, std::int64_t set, std::int64_t wonByOne, std::int64_t wonByTwo) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const std::int64_t number = setCount == 1 ? 1 : set;
    // A sum beyond the 64 bits lies above (or below) every set number.
    if (wonByTwo > 0 && wonByOne > most - wonByTwo) return true;
    if (wonByTwo < 0 && wonByOne < least - wonByTwo) return false;
    return wonByOne + wonByTwo >= number;
}

std::vector<std::string> allKeys() {
    std::vector<std::string> keys = fixedKeys();
    for (auto family : {setScoreKey, hourKey, minKey, secKey})
        for (int n : {1, 3, 5, 7})
            for (int k = 1; k <= n; ++k) keys.push_back(family(n, k));
    for (int k = 1; k <= 7; ++k) {
        keys.push_back(historyKey(k, Side::One));
        keys.push_back(historyKey(k, Side::Two));
    }
    return keys;
}

void reset(engine::SettingsStore& store) {
    store.clear();
    store.setInt(key::Set, 3);
    store.setInt(key::noOfPoints, 11);
    store.setInt(key::CurrentSet, 1);
}

}  // namespace app::record
