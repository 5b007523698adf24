#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/desktop/AppLog.h"

namespace {

namespace fs = std::filesystem;

class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kestrelmark-log-" + std::to_string(getpid()));
        fs::remove_all(folder);
        console = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(console);
        fs::remove_all(folder);
    }
    std::string consoleText() {
        std::fflush(console);
        std::rewind(console);
        std::string out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, console)) out += buffer;
        return out;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path folder;
    std::FILE* console = nullptr;
};

TEST_F(AppLogTest, WritesEveryLineToTheConsoleAndToTheFileWithTheTime) {
    desktop::AppLog log(console);
    ASSERT_TRUE(log.openFile((folder / "state" / "kestrelmark.log").string()));
    log.line("Interstitial ad loaded.");
    EXPECT_EQ(consoleText(), "kestrelmark: Interstitial ad loaded.\n");
    std::string file = read(folder / "state" / "kestrelmark.log");
    // "2026-12-22 14:03:05.123 Interstitial ad loaded."
    ASSERT_GE(file.size(), 24u);
    EXPECT_EQ(file[4], '-');
    EXPECT_EQ(file[19], '.');
    EXPECT_EQ(file.substr(24), "Interstitial ad loaded.\n");
}

TEST_F(AppLogTest, KeepsALargeOldLogAsASecondFile) {
    fs::create_directories(folder);
    { std::ofstream(folder / "kestrelmark.log") << std::string(1100000, 'x'); }
    desktop::AppLog log(console);
    ASSERT_TRUE(log.openFile((folder / "kestrelmark.log").string()));
    log.line("new");
    EXPECT_EQ(fs::file_size(folder / "kestrelmark.log.1"), 1100000u);
    EXPECT_LT(fs::file_size(folder / "kestrelmark.log"), 100u);
}

TEST_F(AppLogTest, AFileThatCannotBeWrittenLeavesTheConsole) {
    fs::create_directories(folder);
    { std::ofstream(folder / "blocker") << "a file where a folder should be"; }
    desktop::AppLog log(console);
    EXPECT_FALSE(log.openFile((folder / "blocker" / "kestrelmark.log").string()));
    log.line("still heard");
    std::string text = consoleText();
    EXPECT_NE(text.find("cannot write the log file"), std::string::npos);
    EXPECT_NE(text.find("kestrelmark: still heard"), std::string::npos);
}

}  // namespace
