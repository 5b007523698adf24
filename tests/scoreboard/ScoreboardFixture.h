#pragma once

// The scoreboard opened on a match as the setup scene leaves it in the record, and played
// through its real buttons: the fixture of the scoreboard's tests.

#include <gtest/gtest.h>

#include <string>

#include "app/MatchRecord.h"
#include "scoreboard/gamePlayManager.h"
#include "tests/support/World.h"

namespace scoreboard_testing {

using testing_support::World;
namespace key = record::key;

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
    record::reset(store);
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

// Opens the scoreboard on a match and plays it through the real buttons, 0.3 s apart.
class Scoreboard : public ::testing::Test {
protected:
    explicit Scoreboard(std::string scenes = KESTRELMARK_SCENES_DIR) : world(std::move(scenes)) {}

    void open(const MatchSetup& m = {}) {
        writeMatch(world.store, m);
        world.open("GamePlay");
    }

    gamePlayManager& gm() {
        auto* c = world.el("GamePlay").findComponent<gamePlayManager>();
        EXPECT_NE(c, nullptr);
        static gamePlayManager none;
        return c ? *c : none;
    }

    // Plays taps as tapLines writes them; every tap must reach its button.
    void play(const std::string& taps) { playOn(world, taps); }

    static void playOn(World& w, const std::string& taps) {
        std::size_t before = w.errors().size();
        w.script(tapLines(taps));
        for (std::size_t i = before; i < w.errors().size(); ++i) ADD_FAILURE() << w.errors()[i].dump();
    }

    std::string score() {
        return std::to_string(world.i(key::TeamAScore)) + ":" + std::to_string(world.i(key::TeamBScore));
    }

    std::string service() { return serviceOn(world); }

    // Who serves, which right arrows show, where the doubles players stand and the counter.
    static std::string serviceOn(World& w) {
        auto shown = [&](const char* n) { return w.el(n).shown(); };
        bool a = shown("serveTxtA"), b = shown("serveTxtB");
        std::string server = a && !b ? "1" : b && !a ? "2" : "-";
        std::string arrows =
            std::string(shown("teamARightArrow") ? "A" : "") + (shown("teamBRightArrow") ? "B" : "");
        return "serve " + server + " arrow " + arrows + " | " + w.text("team1nameLeft") + " " +
               w.text("team1nameRight") + " | " + w.text("team2nameLeft") + " " + w.text("team2nameRight") +
               " | serveDo " + std::to_string(w.i(key::serveDo));
    }

    std::size_t countSounds(const std::string& clip) {
        std::size_t n = 0;
        for (auto& e : world.log.events("sound"))
            if (e["clip"] == clip) ++n;
        return n;
    }

    std::size_t countAds(const std::string& op) {
        std::size_t n = 0;
        for (auto& e : world.log.events("ad"))
            if (e["op"] == op) ++n;
        return n;
    }

    World world;
};

}  // namespace scoreboard_testing
