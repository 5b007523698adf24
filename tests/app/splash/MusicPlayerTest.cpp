#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/splash/MusicPlayer.h"
#include "tests/app/splash/StartScenes.h"

using namespace start_testing;

namespace {

// Every element named `name` in a tree.
int countNamed(const engine::Element& e, const std::string& name) {
    int n = e.name() == name ? 1 : 0;
    for (auto& c : e.children()) n += countNamed(*c, name);
    return n;
}

int musicObjects(const testing_support::World& world) {
    int n = countNamed(world.runtime->survivors().root(), "music");
    if (world.runtime->scene()) n += countNamed(world.runtime->scene()->root(), "music");
    return n;
}

TEST(MusicPlayer, TheFirstKeeperOutlivesEverySceneLoadAndItsMusicNeverRestarts) {
    testing_support::World world{standInScenes};
    openSplash(world);
    MusicPlayer* first = MusicPlayer::instance(*world.runtime);
    ASSERT_NE(first, nullptr);
    engine::Element* kept = &first->element();

    // The splash opens the stand-in menu, which holds a copy; it is opened twice more,
    // then a scene without any keeper.
    world.script("wait 6.2");
    ASSERT_EQ(world.runtime->scene()->name(), "MainMenu");
    world.script("load MainMenu\nframes 1\nload MainMenu\nframes 1\nload Plain\nwait 1");
    EXPECT_EQ(world.runtime->scene()->name(), "Plain");
    EXPECT_EQ(MusicPlayer::instance(*world.runtime), first);
    EXPECT_EQ(world.runtime->find("music"), kept);
    EXPECT_EQ(musicObjects(world), 1);
    EXPECT_TRUE(kept->visible());
    EXPECT_EQ(soundTimes(world, "music"), std::vector<double>{0.0}) << "played once, at the first opening";
}

TEST(MusicPlayer, ALaterCopyRemovesItselfBeforeItsAudioCanPlay) {
    testing_support::World world{standInScenes};
    world.open("MainMenu");
    MusicPlayer* first = MusicPlayer::instance(*world.runtime);
    world.script("wait 0.5\nload MainMenu\nframes 1");
    EXPECT_EQ(MusicPlayer::instance(*world.runtime), first);
    EXPECT_EQ(world.runtime->scene()->findByName("music"), nullptr) << "the copy left its scene";
    EXPECT_EQ(countNamed(world.runtime->scene()->root(), "musicSource"), 0);
    EXPECT_EQ(musicObjects(world), 1);
    EXPECT_EQ(soundTimes(world, "music"), std::vector<double>{0.0});
}

TEST(MusicPlayer, EachRuntimeKeepsItsOwnKeeper) {
    testing_support::World one{standInScenes};
    testing_support::World two{standInScenes};
    one.open("MainMenu");
    two.open("MainMenu");
    ASSERT_NE(MusicPlayer::instance(*one.runtime), nullptr);
    ASSERT_NE(MusicPlayer::instance(*two.runtime), nullptr);
    EXPECT_NE(MusicPlayer::instance(*one.runtime), MusicPlayer::instance(*two.runtime));
    EXPECT_EQ(soundTimes(two, "music").size(), 1u) << "the second app's music plays too";
}

}  // namespace
