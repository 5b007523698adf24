// kestrelmark --export, as a process: a match played by the headless driver into a store
// file, then written out of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "backends/desktop/SqliteLastingStore.h"
#include "tests/support/Command.h"

namespace {

namespace fs = std::filesystem;

using Output = testing_support::CommandOutput;

// Runs the program with `arguments`; standard error joins standard output when `err` says so.
Output program(const std::string& arguments, bool err = false) {
    return testing_support::runCommand(std::string(KESTRELMARK_BINARY) + " " + arguments +
                                       (err ? " 2>&1" : " 2>/dev/null"));
}

class ExportProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-export-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        store = (folder / "settings.db").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // The whole app through a one-set match, ANN beating BOB 11 : 1.
    void playAMatch() {
        Output played = program("--headless --date 2026-12-22 --store " + store +
                                " --script " KESTRELMARK_SOURCE_DIR "/tests/fixtures/scripts/whole-app.txt");
        ASSERT_EQ(played.code, 0) << played.out;
    }

    fs::path folder;
    std::string store;
};

TEST_F(ExportProgramTest, WritesTheArchiveAsCsvAndAsJson) {
    playAMatch();
    Output csv = program("--export csv --store " + store);
    EXPECT_EQ(csv.code, 0);
    std::size_t headerEnd = csv.out.find("\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << csv.out;
    EXPECT_EQ(csv.out.substr(headerEnd + 2, csv.out.find(",1,11,1,") - headerEnd - 2),
              "1,22-12-2026,00:00:16,singles,1,ANN,,BOB,,1,0,ANN,ANN,serve")
        << csv.out;

    Output json = program("--export json --store " + store);
    EXPECT_EQ(json.code, 0);
    auto matches = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(matches.is_array()) << json.out;
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["sides"][0]["name"], "ANN");
    EXPECT_EQ(matches[0]["sets"][0]["history"][0], " 1 2 - 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(matches[0]["result"], "ANN has own the match.");
}

TEST_F(ExportProgramTest, WhatCannotBeReadIsSaidAndTheRestIsWritten) {
    playAMatch();
    {
        auto opened = desktop::SqliteLastingStore::open(store, nullptr);
        ASSERT_TRUE(opened.ok());
        opened.value()->add("archive", "{\"broken\":");
        ASSERT_TRUE(opened.value()->commit().ok());
    }
    Output o = program("--export json --store " + store, true);
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.out.find("\"ANN has own the match.\""), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("kestrelmark: archived match 2 cannot be read: it is not JSON"), std::string::npos)
        << o.out;
}

TEST_F(ExportProgramTest, AStoreThatIsNotThereIsAnErrorAndIsNotMade) {
    Output o = program("--export csv --store " + store, true);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "kestrelmark: lasting store " + store + ": there is no such file\n");
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(ExportProgramTest, AnotherFormatIsRefusedByTheOptionTable) {
    Output o = program("--export xml", true);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out.rfind("kestrelmark: --export needs csv or json\n", 0), 0u) << o.out;
}

}  // namespace
