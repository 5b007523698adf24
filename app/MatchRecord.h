#pragma once

// The match record: every key of the settings store that describes and carries a match,
// one small vocabulary for all scenes. Keys are case-sensitive and spelled as stored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/rules/Side.h"
#include "engine/SettingsStore.h"

namespace app::record {

namespace key {
// What the setup scene writes: the description of the match.
inline constexpr const char* match = "match";            // 1 singles, 2 doubles
inline constexpr const char* Set = "Set";                // 1, 3, 5 or 7 sets
inline constexpr const char* noOfPoints = "noOfPoints";  // always 11
inline constexpr const char* Team1Name = "Team1Name";
inline constexpr const char* Team2Name = "Team2Name";
inline constexpr const char* Teamd1Name = "Teamd1Name";  // doubles partners
inline constexpr const char* Teamd2Name = "Teamd2Name";
inline constexpr const char* toss = "toss";                      // side that won the toss
inline constexpr const char* choiceSelected = "choiceSelected";  // 1 serve, 2 receive, 3 court
inline constexpr const char* Originalserve = "Originalserve";    // first server of the set in play
inline constexpr const char* serve = "serve";                    // first server of the first set
inline constexpr const char* positionTeam1 = "positionTeam1";    // 1 left, 2 right
inline constexpr const char* positionTeam2 = "positionTeam2";
// What the scoreboard writes: the progress of the match.
inline constexpr const char* CurrentSet = "CurrentSet";
inline constexpr const char* TeamAScore = "TeamAScore";
inline constexpr const char* TeamBScore = "TeamBScore";
inline constexpr const char* ownTeamA = "ownTeamA";  // sets won by side 1
inline constexpr const char* ownTeamB = "ownTeamB";
inline constexpr const char* serveDo = "serveDo";  // service counter
inline constexpr const char* changingSet = "changingSet";
inline constexpr const char* timeOutTeam11 = "timeOutTeam11";
inline constexpr const char* timeOutTeam21 = "timeOutTeam21";
}  // namespace key

// The 22 keys above, in that order.
const std::vector<std::string>& fixedKeys();

// Set records exist only for the match's own set count N (1, 3, 5, 7) and set k (1..N).
bool hasSetRecord(int n, int k);
// "Set" + N + k, "hour" + N + k, "min" + N + k, "sec" + N + k; empty when there is no such record.
std::string setScoreKey(int n, int k);
std::string hourKey(int n, int k);
std::string minKey(int n, int k);
std::string secKey(int n, int k);

using Side = app::rules::Side;
// "finalSet" + k + "ADisplayScore" (side 1) or "BDisplayScore" (side 2), k from 1 to 7.
std::string historyKey(int k, Side side);

// The set whose point history rows the board writes: set 1 of a one-set match, otherwise the
// set in play while it lies within the set count; none for a set count or set number no
// match has.
std::optional<int> historySet(std::int64_t setCount, std::int64_t set);

// Whether the set in play is already counted in the sets won (`ownTeamA` and `ownTeamB`): its
// record step counts it a moment after the decision. The set in play is set 1 of a one-set
// match, otherwise set `set`. Any 64-bit values (a damaged store) compare without overflow.
bool setInPlayCounted(std::int64_t setCount, std::int64_t set, std::int64_t wonByOne, std::int64_t wonByTwo);

// All 100 keys of the record.
std::vector<std::string> allKeys();

// Clears every key of the store, then writes Set = 3, noOfPoints = 11, CurrentSet = 1.
void reset(engine::SettingsStore& store);

}  // namespace app::record
