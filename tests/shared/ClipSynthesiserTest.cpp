/*
 * Checks the sound clips that are computed in code, through their peak level, length and ends. The
 * parameterised tests synthesise a clip by name at 44100 Hz and compare it with the limits in its
 * case. Samples are signed 16 bit, with the two channels interleaved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "backends/shared/ClipSynthesiser.h"

namespace {

struct ClipCase {
    const char* name;
    double shortest;  // seconds
    double longest;
    bool loops;
};

int peakOf(const shared::Pcm& pcm) {
    int peak = 0;
    // Widened to int, a sample of -32768 gives 32768, which the clipping check then rejects.
    for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

class ClipSynthesiserTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipSynthesiserTest, IsAudibleWithoutClipping) {
    shared::Pcm pcm = shared::synthesiseClip(GetParam().name, 44100);
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_GE(pcm.seconds(), GetParam().shortest);
    EXPECT_LE(pcm.seconds(), GetParam().longest);
    int peak = peakOf(pcm);
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32767);
}

TEST_P(ClipSynthesiserTest, JoinsWithoutAClick) {
    // A one-shot clip starts and ends in silence; a loop's end runs into its start.
    shared::Pcm pcm = shared::synthesiseClip(GetParam().name, 44100);
    // The last frame is read at n - 2 and n - 1, so an empty clip has to stop the test here.
    ASSERT_GT(pcm.frames(), 2u);
    std::size_t n = pcm.samples.size();
    for (int channel = 0; channel < 2; ++channel) {
        int first = pcm.samples[static_cast<std::size_t>(channel)];
        int last = pcm.samples[n - 2 + static_cast<std::size_t>(channel)];
        if (GetParam().loops) {
            // A loop may begin and end at a level other than silence; only the step across the
            // join has to stay small.
            EXPECT_LT(std::abs(first - last), 1500) << "channel " << channel;
        } else {
            EXPECT_LT(std::abs(first), 600) << "channel " << channel;
            EXPECT_LT(std::abs(last), 600) << "channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipSynthesiserTest,
                         ::testing::Values(ClipCase{"click", 0.01, 0.1, false},
                                           ClipCase{"timeout", 0.5, 2, false},
                                           ClipCase{"splash", 0.8, 3, false}, ClipCase{"music", 8, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipSynthesiser, EveryClipTheScenesNameExists) {
    for (const std::string& name : shared::clipNames())
        EXPECT_GT(shared::synthesiseClip(name, 22050).frames(), 0u) << name;
}

TEST(ClipSynthesiser, AnUnknownClipIsSilence) {
    // An unknown name yields an empty clip rather than an error.
    EXPECT_EQ(shared::synthesiseClip("fanfare", 44100).frames(), 0u);
}

TEST(ClipSynthesiser, FollowsTheSampleRate) {
    // The length in seconds must not depend on the rate, though the number of frames does.
    EXPECT_NEAR(shared::synthesiseClip("splash", 48000).seconds(),
                shared::synthesiseClip("splash", 22050).seconds(), 0.001);
}

}  // namespace
