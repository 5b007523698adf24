// The sound settings through the first page and the scoreboard: the SOUND button's panel turns
// the sound effects and the music on and off, at once and across restarts, by muting in the
// audio: the app's sounds are asked for as ever, and the music goes on unheard; and the
// umpire's call said aloud, kept with them, which mutes nothing.

#include "app/setup/SoundSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/Preferences.h"
#include "tests/support/Matches.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

// A world on the given lasting store, started as a program starts: the sound as last chosen.
struct Started {
    explicit Started(platform::LastingStore& lasting) : world(KESTRELMARK_SCENES_DIR, 10'000, &lasting) {
        app::applySoundPreferences(world.runtime->platform());
    }
    World world;
};

std::size_t sounds(const World& world, const std::string& clip) {
    std::size_t n = 0;
    for (auto& e : world.log.events("sound"))
        if (e["clip"] == clip) ++n;
    return n;
}

class SoundSettingsOn : public ::testing::TestWithParam<const char*> {
protected:
    void open(World& world) {
        testing_support::writeMatch(world.store, {});
        world.open(GetParam());
    }
};

TEST_P(SoundSettingsOn, TheButtonsPanelTurnsEachOffAndOnAtOnce) {
    platform::MemoryLastingStore lasting;
    Started app(lasting);
    World& world = app.world;
    open(world);
    EXPECT_EQ(world.sim.audio.sound(), (platform::SoundSettings{true, true})) << "on by default";
    EXPECT_FALSE(world.visible("soundSettings"));
    world.run("tap soundToggle\nframes 1\n");
    ASSERT_TRUE(world.visible("soundSettings"));
    EXPECT_EQ(world.text("soundEffectsToggle"), "SOUND EFFECTS: ON");
    EXPECT_EQ(world.text("soundMusicToggle"), "MUSIC: ON");
    EXPECT_EQ(world.text("callAloudToggle"), "CALL ALOUD: OFF");

    world.run("tap callAloudToggle\nframes 1\n");
    EXPECT_EQ(world.text("callAloudToggle"), "CALL ALOUD: ON");
    EXPECT_TRUE(app::loadPreferences(lasting).callAloud);
    EXPECT_EQ(world.sim.audio.sound(), (platform::SoundSettings{true, true})) << "it mutes nothing";
    world.run("tap callAloudToggle\nframes 1\n");
    EXPECT_EQ(world.text("callAloudToggle"), "CALL ALOUD: OFF");
    EXPECT_FALSE(app::loadPreferences(lasting).callAloud);

    const std::size_t music = sounds(world, "music");
    world.run("tap soundMusicToggle\nframes 1\n");
    EXPECT_EQ(world.sim.audio.sound(), (platform::SoundSettings{true, false}));
    EXPECT_EQ(world.text("soundMusicToggle"), "MUSIC: OFF");
    world.run("tap soundEffectsToggle\nframes 1\n");
    EXPECT_EQ(world.sim.audio.sound(), (platform::SoundSettings{false, false}));
    EXPECT_EQ(world.text("soundEffectsToggle"), "SOUND EFFECTS: OFF");
    world.run("tap soundMusicToggle\nframes 1\n");
    EXPECT_EQ(world.sim.audio.sound(), (platform::SoundSettings{false, true}));
    EXPECT_EQ(sounds(world, "music"), music) << "the music is never played again, nor stopped";
    EXPECT_EQ(app::loadPreferences(lasting), (app::Preferences{false, true}));

    world.run("tap soundSettingsClose\nframes 1\n");
    EXPECT_FALSE(world.visible("soundSettings"));
    EXPECT_TRUE(world.errors().empty());
}

TEST_P(SoundSettingsOn, TheChoiceOutlivesARestartAndTheRecordReset) {
    platform::MemoryLastingStore lasting;
    {
        Started first(lasting);
        open(first.world);
        first.world.run(
            "tap soundToggle\nframes 1\ntap soundEffectsToggle\nframes 1\ntap callAloudToggle\nframes 1\n");
        first.world.runtime->runFrame(10'000);  // the frame's commit
    }
    Started again(lasting);
    EXPECT_EQ(again.world.sim.audio.sound(), (platform::SoundSettings{false, true})) << "before any scene";
    app::record::reset(again.world.store);
    open(again.world);
    again.world.run("tap soundToggle\nframes 1\n");
    EXPECT_EQ(again.world.text("soundEffectsToggle"), "SOUND EFFECTS: OFF");
    EXPECT_EQ(again.world.text("callAloudToggle"), "CALL ALOUD: ON");
    EXPECT_FALSE(again.world.store.has(app::preferencesShelf)) << "never a key of the match record";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SoundSettingsOn, ::testing::Values("MainMenu", "GamePlay"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SoundSettings, TheSoundButtonIsOnTheFirstPageAndTheScoreboardsTopBar) {
    World world;
    world.open("MainMenu");
    EXPECT_TRUE(world.visible("soundToggle")) << "on the first page";
    EXPECT_TRUE(world.el("nameScreen").worldRect().contains(world.el("soundToggle").worldRect().centre()));
    testing_support::writeMatch(world.store, {});
    world.open("GamePlay");
    EXPECT_TRUE(world.visible("soundToggle"));
    EXPECT_LT(world.el("soundToggle").worldRect().y + world.el("soundToggle").worldRect().h,
              world.el("side1Panel").worldRect().y + 1)
        << "in the top bar, above the board";
}

}  // namespace
