#pragma once

// Matches for the scoreboard's tests: the record as the setup scene leaves it, and taps on
// the point buttons as script lines.

#include <string>

#include "app/MatchRecord.h"
#include "engine/SettingsStore.h"

namespace testing_support {

// '1' and '2' add a point to that side, 'a' and 'b' take one back from side 1 / side 2,
// each tap followed by the 0.3 s its step waits and the frame whose per-frame pass
// follows the step (the minus rule, a deuce decision).
inline std::string tapLines(const std::string& taps) {
    std::string lines;
    for (char c : taps) {
        const char* button = c == '1'   ? "team1Add"
                             : c == '2' ? "team2Add"
                             : c == 'a' ? "team1Minus"
                                        : "team2Minus";
        lines += std::string("tap ") + button + "\nwait 0.3\nframes 1\n";
    }
    return lines;
}

// A match as the setup scene leaves it in the record.
struct MatchSetup {
    int match = 1;  // 1 singles, 2 doubles
    int sets = 3;
    int currentSet = 1;
    int ownA = 0;
    int ownB = 0;
    int originalServe = 1;
    int position1 = 1;
    int position2 = 1;
    int toss = 1;
    int choice = 1;
};

inline void writeMatch(engine::SettingsStore& store, const MatchSetup& m) {
    namespace key = app::record::key;
    app::record::reset(store);
    store.setInt(key::match, m.match);
    store.setInt(key::Set, m.sets);
    store.setInt(key::CurrentSet, m.currentSet);
    store.setInt(key::ownTeamA, m.ownA);
    store.setInt(key::ownTeamB, m.ownB);
    store.setString(key::Team1Name, "Ann");
    store.setString(key::Team2Name, "Bob");
    if (m.match == 2) {
        store.setString(key::Teamd1Name, "Cat");
        store.setString(key::Teamd2Name, "Dan");
        store.setInt(key::positionTeam1, m.position1);
        store.setInt(key::positionTeam2, m.position2);
    }
    store.setInt(key::toss, m.toss);
    store.setInt(key::choiceSelected, m.choice);
    store.setInt(key::Originalserve, m.originalServe);
    store.setInt(key::serve, m.originalServe);
}

}  // namespace testing_support
