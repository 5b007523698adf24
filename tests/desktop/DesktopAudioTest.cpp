// The desktop's audio on SDL's dummy driver: the clips are synthesised while the app runs on,
// and every play asked for before a clip was ready is played once it is.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "backends/desktop/DesktopAudio.h"

namespace {

class DesktopAudioTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    // Waits until the clip is ready, at most a few seconds (a failing synthesiser fails the test
    // instead of hanging it).
    static bool becomesReady(desktop::DesktopAudio& audio, const std::string& clip) {
        for (int i = 0; i < 500 && !audio.ready(clip); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return audio.ready(clip);
    }
};

TEST_F(DesktopAudioTest, PlaysAskedForBeforeTheClipsAreReadyStartWhenTheyAre) {
    desktop::DesktopAudio audio(nullptr);
    audio.play("music", platform::Loop::Yes);  // asked before the device is open
    ASSERT_TRUE(audio.open());
    audio.play("splash", platform::Loop::No);  // likely before its clip is made
    ASSERT_TRUE(becomesReady(audio, "music"));
    ASSERT_TRUE(becomesReady(audio, "splash"));
    EXPECT_TRUE(audio.playing("music"));
    EXPECT_TRUE(audio.playing("splash"));
    EXPECT_FALSE(audio.playing("timeout"));
    // Once ready, a clip plays at once.
    ASSERT_TRUE(becomesReady(audio, "timeout"));
    audio.play("timeout", platform::Loop::No);
    EXPECT_TRUE(audio.playing("timeout"));
    EXPECT_EQ(audio.played(), (std::vector<std::string>{"music", "splash", "timeout"}));
}

// Muting turns a kind's channels down and nothing else: the music's loop plays on unheard,
// and is heard again when unmuted; the settings given before the device opens hold from its
// first sound.
TEST_F(DesktopAudioTest, MutesTheEffectsAndTheMusicEachAndTheMusicPlaysOnUnheard) {
    desktop::DesktopAudio audio(nullptr);
    audio.setSound({true, false});
    ASSERT_TRUE(audio.open());
    audio.play("music", platform::Loop::Yes);
    ASSERT_TRUE(becomesReady(audio, "music"));
    ASSERT_TRUE(becomesReady(audio, "click"));
    EXPECT_TRUE(audio.playing("music"));
    EXPECT_FALSE(audio.heard("music"));
    EXPECT_TRUE(audio.heard("click"));
    audio.setSound({false, true});
    EXPECT_TRUE(audio.playing("music")) << "unmuting neither starts nor restarts it";
    EXPECT_TRUE(audio.heard("music"));
    for (const char* effect : {"click", "timeout", "splash"}) EXPECT_FALSE(audio.heard(effect)) << effect;
    audio.play("click", platform::Loop::No);
    EXPECT_TRUE(audio.playing("click")) << "a muted effect plays, unheard";
    audio.setSound({true, true});
    for (const char* clip : {"click", "timeout", "splash", "music"}) EXPECT_TRUE(audio.heard(clip)) << clip;
}

// A line said aloud is made on the speaker's thread while the app runs on and plays on a channel
// of its own, heard with every sound muted; a line said before the device is open says nothing.
TEST_F(DesktopAudioTest, SaysALineOnItsOwnThreadAndChannelWhateverIsMuted) {
    desktop::DesktopAudio audio(nullptr);
    audio.say("before the device");
    audio.setSound({false, false});
    ASSERT_TRUE(audio.open());
    audio.say("ANN 5, BOB 3, ANN to serve");
    for (int i = 0; i < 500 && audio.spoken() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(audio.spoken(), 1);
    EXPECT_TRUE(audio.speaking());
    ASSERT_TRUE(becomesReady(audio, "click"));
    audio.play("click", platform::Loop::No);
    EXPECT_TRUE(audio.speaking()) << "a sound does not cut the call short";
    EXPECT_EQ(audio.said(), (std::vector<std::string>{"before the device", "ANN 5, BOB 3, ANN to serve"}));
}

TEST_F(DesktopAudioTest, ClosingWhileALineIsStillMadeEndsCleanly) {
    desktop::DesktopAudio audio(nullptr);
    ASSERT_TRUE(audio.open());
    audio.say("Yellow and red card, ANN, 2 points to BOB. BOB 5, ANN 5, BOB to serve");
    audio.say("BOB 5, ANN 5, BOB to serve");
}

TEST_F(DesktopAudioTest, ClosingWhileTheClipsAreStillMadeWaitsForThem) {
    // Nothing to check but that it ends cleanly (under the sanitizers, with no leak).
    desktop::DesktopAudio audio(nullptr);
    ASSERT_TRUE(audio.open());
    audio.play("music", platform::Loop::Yes);
}

}  // namespace
