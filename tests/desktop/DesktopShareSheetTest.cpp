#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "backends/desktop/DesktopShareSheet.h"

namespace {

namespace fs = std::filesystem;
using desktop::DesktopShareSheet;

class DesktopShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kestrelmark-share-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "cache");
        picture = folder / "cache" / "shared img.png";
        { std::ofstream(picture) << "not really a PNG"; }
        DesktopShareSheet::Services s;
        s.copyText = [this](const std::string& t) { clipboard = t; };
        s.openUrl = [this](const std::string& u) { opened.push_back(u); };
        s.changed = [this] { ++changes; };
        s.picturesFolder = (folder / "Pictures").string();
        s.documentsFolder = (folder / "Documents").string();
        sheet = std::make_unique<DesktopShareSheet>(s);
    }
    void TearDown() override { fs::remove_all(folder); }

    void share() {
        sheet->share({picture.string(), "Tap the square",
                      "\nDownload the app 'Kestrelmark' on play store at \nhttps://example.org/app"});
    }
    engine::Point centreOf(const std::string& button) {
        std::function<const engine::Element*(const engine::Element&)> find =
            [&](const engine::Element& e) -> const engine::Element* {
            if (e.name() == button) return &e;
            for (auto& c : e.children())
                if (auto* f = find(*c)) return f;
            return nullptr;
        };
        const engine::Element* b = find(*sheet->overlayRoot());
        EXPECT_NE(b, nullptr) << button;
        return b ? b->worldRect().centre() : engine::Point{};
    }

    fs::path folder, picture;
    std::unique_ptr<DesktopShareSheet> sheet;
    std::string clipboard;
    std::vector<std::string> opened;
    int changes = 0;
};

TEST_F(DesktopShareSheetTest, ComesUpWithTheMessageOnTheClipboard) {
    EXPECT_FALSE(sheet->open());
    EXPECT_EQ(sheet->overlayRoot(), nullptr);
    share();
    EXPECT_TRUE(sheet->open());
    EXPECT_NE(sheet->overlayRoot(), nullptr);
    EXPECT_EQ(clipboard, "\nDownload the app 'Kestrelmark' on play store at \nhttps://example.org/app");
    EXPECT_EQ(sheet->picture()->path, picture.string());
    EXPECT_GT(changes, 0);
}

TEST_F(DesktopShareSheetTest, EachShareShowsThePictureAnew) {
    share();
    auto first = sheet->picture()->generation;
    sheet->close();
    share();
    EXPECT_NE(sheet->picture()->generation, first);
}

TEST_F(DesktopShareSheetTest, SavesACopyToThePicturesFolder) {
    share();
    sheet->tap(centreOf("sharePictureSave"));
    ASSERT_TRUE(fs::exists(folder / "Pictures"));
    int copies = 0;
    for (auto& e : fs::directory_iterator(folder / "Pictures")) {
        ++copies;
        EXPECT_EQ(e.path().extension(), ".png");
        EXPECT_EQ(e.path().filename().string().rfind("Kestrelmark ", 0), 0u);
    }
    EXPECT_EQ(copies, 1);
    EXPECT_NE(sheet->status().find("Saved to "), std::string::npos);
    EXPECT_TRUE(sheet->open());
}

// The archive is shared as matches.csv, and saved and opened as that, never as a picture.
TEST_F(DesktopShareSheetTest, AFileThatIsNoPictureKeepsItsNameAndIsNotShownAsOne) {
    const fs::path csv = folder / "cache" / "matches.csv";
    { std::ofstream(csv) << "date,time\r\n"; }
    sheet->share({csv.string(), "Kestrelmark matches", "Every match kept by Kestrelmark, one row per set."});
    EXPECT_EQ(sheet->picture()->path, "") << "nothing to show";
    EXPECT_NE(sheet->status().find("with the file"), std::string::npos);
    sheet->tap(centreOf("sharePictureSave"));
    EXPECT_TRUE(fs::exists(folder / "Documents" / "matches.csv"));
    EXPECT_FALSE(fs::exists(folder / "Pictures"));
    sheet->tap(centreOf("sharePictureOpen"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], desktop::fileUrl(csv.string()));
    // The next picture is a picture again.
    sheet->close();
    share();
    EXPECT_EQ(sheet->picture()->path, picture.string());
    EXPECT_NE(sheet->status().find("with the picture"), std::string::npos);
}

TEST_F(DesktopShareSheetTest, ASaveThatFailsSaysSo) {
    fs::remove(picture);
    share();
    EXPECT_EQ(sheet->savePicture(), "");
    EXPECT_NE(sheet->status().find("could not be saved"), std::string::npos);
}

TEST_F(DesktopShareSheetTest, OpensThePictureByItsFileAddress) {
    share();
    sheet->tap(centreOf("sharePictureOpen"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], desktop::fileUrl(picture.string()));
    EXPECT_NE(opened[0].find("shared%20img.png"), std::string::npos);
}

struct CloseCase {
    const char* name;
    engine::Point tap;  // empty: the done button
};

class DesktopShareSheetCloses : public DesktopShareSheetTest,
                                public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DesktopShareSheetCloses, GoesAwayAndTakesNoMoreTaps) {
    share();
    engine::Point p = GetParam().tap.x < 0 ? centreOf("shareDone") : GetParam().tap;
    sheet->tap(p);
    EXPECT_FALSE(sheet->open());
    EXPECT_EQ(sheet->overlayRoot(), nullptr);
    EXPECT_FALSE(sheet->close());
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopShareSheetCloses,
                         ::testing::Values(CloseCase{"DoneButton", {-1, -1}},
                                           CloseCase{"TapOutsideTheCard", {20, 20}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileUrl, EscapesWhatAnAddressCannotHold) {
    EXPECT_EQ(desktop::fileUrl("/home/ann/.cache/kestrelmark/shared img.png"),
              "file:///home/ann/.cache/kestrelmark/shared%20img.png");
    EXPECT_EQ(desktop::fileUrl("/tmp/Zoë#1"), "file:///tmp/Zo%C3%AB%231");
}

}  // namespace
