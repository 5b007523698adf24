#pragma once

// The fixture of the scoreboard's tests: the scoreboard opened on a match as the setup scene
// leaves it in the record, and played through its real buttons, 0.3 s apart.

#include <gtest/gtest.h>

#include <string>

#include "app/MatchRecord.h"
#include "app/scoreboard/gamePlayManager.h"
#include "platform/LastingStore.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace scoreboard_testing {

using testing_support::MatchSetup;
using testing_support::tapLines;
using testing_support::World;
using testing_support::writeMatch;
namespace key = app::record::key;

class Scoreboard : public ::testing::Test {
protected:
    explicit Scoreboard(std::string scenes = KESTRELMARK_SCENES_DIR, std::int64_t frameUs = 10'000)
        : world(std::move(scenes), frameUs, &lasting) {}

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

    // A match of `sets` sets whose sides have won `ownA` and `ownB` of them, in the set after those.
    MatchSetup openInSet(int sets, int ownA, int ownB) {
        MatchSetup m;
        m.sets = sets;
        m.ownA = ownA;
        m.ownB = ownB;
        m.currentSet = ownA + ownB + 1;
        open(m);
        return m;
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

    // The lasting store the match keeper keeps the match in, and the archive.
    platform::MemoryLastingStore lasting;
    World world;
};

}  // namespace scoreboard_testing
