// The umpire's call said by flite's voice: to a WAV file in a temporary folder, and as the
// desktop's audio plays it.

#include "backends/desktop/FliteVoice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FliteVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kestrelmark-speech-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::vector<char> bytesOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static std::uint16_t le16(const std::vector<char>& b, std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, b.data() + at, 2);
        return v;
    }

    fs::path folder;
};

// A RIFF file of 16-bit PCM whose samples are not all silence, as long as the line takes to say.
TEST_F(FliteVoiceTest, WritesTheCallToAWavFileOfSpeech) {
    const fs::path short_ = folder / "short.wav";
    const fs::path long_ = folder / "long.wav";
    ASSERT_TRUE(desktop::writeSpeech("ANN 5, BOB 3, ANN to serve", short_.string()).ok());
    ASSERT_TRUE(desktop::writeSpeech("Yellow and red card, ANN, 2 points to BOB. BOB 5, ANN 5, BOB to serve",
                                     long_.string())
                    .ok());
    for (const fs::path& path : {short_, long_}) {
        SCOPED_TRACE(path.string());
        const std::vector<char> b = bytesOf(path);
        ASSERT_GT(b.size(), 44u);
        EXPECT_EQ(std::string(b.data(), 4), "RIFF");
        EXPECT_EQ(std::string(b.data() + 8, 4), "WAVE");
        EXPECT_EQ(std::string(b.data() + 12, 4), "fmt ");
        EXPECT_EQ(le16(b, 20), 1) << "PCM";
        EXPECT_EQ(le16(b, 34), 16) << "bits a sample";
        const std::uint32_t rate = le32(b, 24);
        const std::uint16_t channels = le16(b, 22);
        ASSERT_EQ(std::string(b.data() + 36, 4), "data");
        const std::uint32_t bytes = le32(b, 40);
        ASSERT_EQ(b.size(), 44u + bytes);
        const double seconds = static_cast<double>(bytes) / (2.0 * channels * rate);
        EXPECT_GT(seconds, 1.0);
        EXPECT_LT(seconds, 10.0);
        int loud = 0;
        for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
            const auto s = static_cast<std::int16_t>(le16(b, at));
            if (s > 1000 || s < -1000) ++loud;
        }
        EXPECT_GT(loud, 1000) << "speech, not silence";
    }
    EXPECT_GT(fs::file_size(long_), fs::file_size(short_) * 3 / 2) << "a longer line takes longer";
}

TEST_F(FliteVoiceTest, AnEmptyLineOrAnUnwritableFileIsAnErrorNamingTheFile) {
    const fs::path path = folder / "nothing.wav";
    engine::Status nothing = desktop::writeSpeech(" ", path.string());
    ASSERT_FALSE(nothing.ok());
    EXPECT_NE(nothing.error().message.find(path.string()), std::string::npos) << nothing.error().message;
    EXPECT_FALSE(fs::exists(path));
    const std::string nowhere = (folder / "no-such-folder" / "call.wav").string();
    engine::Status unwritable = desktop::writeSpeech("ANN 5, BOB 3", nowhere);
    ASSERT_FALSE(unwritable.ok());
    EXPECT_NE(unwritable.error().message.find(nowhere), std::string::npos) << unwritable.error().message;
}

// The same speech resampled for the audio device: stereo, both sides alike, as long in seconds.
TEST_F(FliteVoiceTest, GivesTheCallAtTheDevicesRateInStereo) {
    const shared::Pcm pcm = desktop::speech("ANN 5, BOB 3, ANN to serve", 44100);
    EXPECT_EQ(pcm.rate, 44100);
    ASSERT_GT(pcm.frames(), 44100u) << "more than a second";
    for (std::size_t f = 0; f < pcm.frames(); f += 97) ASSERT_EQ(pcm.samples[2 * f], pcm.samples[2 * f + 1]);
    const fs::path path = folder / "call.wav";
    ASSERT_TRUE(desktop::writeSpeech("ANN 5, BOB 3, ANN to serve", path.string()).ok());
    const std::vector<char> b = bytesOf(path);
    const double wavSeconds = static_cast<double>(le32(b, 40)) / (2.0 * le16(b, 22) * le32(b, 24));
    EXPECT_NEAR(pcm.seconds(), wavSeconds, 0.01);
    EXPECT_TRUE(desktop::speech("", 44100).samples.empty());
}

}  // namespace
