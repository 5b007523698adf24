// The headless program as a process, around its cache folder: the one it makes for itself
// goes when the run ends, a folder given with --cache stays as it was left; and the picture it
// shares is the whole screen --size gives, a phone's filled to its edges.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/Png.h"

namespace {

namespace fs = std::filesystem;

class HeadlessProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-headless-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        fs::create_directory(scratch / "tmp");
        std::ofstream(scratch / "share.txt") << "tap shareClick\nwait 1\n";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }

    // Runs the program on the share fixture with TMPDIR in the scratch folder; returns the
    // path of the picture that the share event names.
    std::string shareThroughTheProgram(const std::string& options = "",
                                       const std::string& scenes = "--scenes " KESTRELMARK_FIXTURES_DIR
                                                                   "/sharing --scene Menu") {
        std::string command = "TMPDIR=" + (scratch / "tmp").string() + " " + KESTRELMARK_BINARY +
                              " --headless " + scenes + " --script " + (scratch / "share.txt").string() +
                              " " + options + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {};
        std::string out;
        std::array<char, 4096> buffer{};
        while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            auto event = nlohmann::json::parse(line, nullptr, false);
            if (!event.is_discarded() && event.value("event", "") == "share") return event["path"];
        }
        ADD_FAILURE() << "no share in:\n" << out;
        return {};
    }

    fs::path scratch;
};

TEST_F(HeadlessProgramTest, TheCacheFolderItMadeGoesWithEverythingInItWhenTheRunEnds) {
    fs::path picture = shareThroughTheProgram();
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.parent_path().parent_path(), scratch / "tmp")
        << "made in the system's temporary folder";
    EXPECT_FALSE(fs::exists(picture.parent_path()));
    EXPECT_TRUE(fs::exists(scratch / "tmp")) << "the system's temporary folder stays";
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
}

TEST_F(HeadlessProgramTest, AFolderGivenWithCacheStaysWithThePicture) {
    fs::create_directory(scratch / "mine");
    fs::path picture = shareThroughTheProgram("--cache " + (scratch / "mine").string());
    EXPECT_EQ(picture, scratch / "mine" / "shared img.png");
    EXPECT_TRUE(fs::is_regular_file(picture));
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
}

// The app's own share from its first page, on a phone's screen held either way: the picture is
// the screen's size and the scene's night navy reaches every corner (no bars at its sides).
TEST_F(HeadlessProgramTest, OnAPhonesScreenTheSharedPictureIsTheWholeScreenWithoutBars) {
    for (const char* size : {"412x915", "915x412", "360x800"}) {
        fs::path folder = scratch / size;
        fs::create_directory(folder);
        fs::path picture = shareThroughTheProgram(
            "--size " + std::string(size) + " --cache " + folder.string(), "--scene MainMenu");
        auto decoded = testing_support::loadPng(picture.string());
        ASSERT_TRUE(decoded.ok()) << size << ": " << decoded.error().message;
        const engine::RgbImage& image = decoded.value().image;
        EXPECT_EQ(std::to_string(image.width) + "x" + std::to_string(image.height), size);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{image.width - 1, 0}, std::pair{0, image.height - 1},
                            std::pair{image.width - 1, image.height - 1}}) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
            EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0x0e, 0x1a, 0x2b}))
                << size << " at " << x << ", " << y;
        }
    }
}

}  // namespace
