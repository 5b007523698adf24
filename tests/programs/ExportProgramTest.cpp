// kestrelmark --export, as a process: a match played by the headless driver into a store
// file, then written out of it.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "backends/desktop/SqliteLastingStore.h"
#include "tests/desktop/DesktopProcess.h"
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

// A file whose archive table is damaged, or was moved aside by an earlier start, or that a
// newer version wrote: the export writes what it can read, says on standard error what it
// found and how many matches could be read, exits 1, and leaves the file as it was.
struct Found {
    const char* name;
    const char* sql;   // run on the store once a match is archived
    bool startAgain;   // the app starts on it once before the export
    const char* said;  // how the first line on standard error goes on after "kestrelmark: lasting store PATH"
    const char* summary;  // the last line
    int written;          // matches written
    const char* alsoSaid = "";
};

void PrintTo(const Found& c, std::ostream* os) { *os << c.name; }

class DamagedArchive : public ExportProgramTest, public ::testing::WithParamInterface<Found> {};

TEST_P(DamagedArchive, IsSaidWithWhatCouldBeRead) {
    const Found& c = GetParam();
    playAMatch();
    {
        auto opened = desktop::SqliteLastingStore::open(store, nullptr);
        ASSERT_TRUE(opened.ok());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    if (c.startAgain) {
        Output again = program("--headless --store " + store + " --script /dev/null");
        ASSERT_EQ(again.code, 0);
    }
    std::string before = desktop_testing::readFile(store);
    desktop_testing::Finished f =
        desktop_testing::runToEnd({KESTRELMARK_BINARY, "--export", "json", "--store", store}, {}, folder);
    EXPECT_EQ(f.code, 1);
    auto matches = nlohmann::json::parse(f.out, nullptr, false);
    ASSERT_TRUE(matches.is_array()) << f.out;
    EXPECT_EQ(matches.size(), static_cast<std::size_t>(c.written));
    std::string said = "kestrelmark: lasting store " + store + c.said;
    EXPECT_EQ(f.err.substr(0, said.size()), said) << f.err;
    EXPECT_NE(f.err.find(c.alsoSaid), std::string::npos) << f.err;
    std::string summary = std::string("kestrelmark: ") + c.summary + "\n";
    EXPECT_TRUE(f.err.ends_with(summary)) << f.err;
    EXPECT_EQ(desktop_testing::readFile(store), before) << "the file is only read";
}

INSTANTIATE_TEST_SUITE_P(
    Archives, DamagedArchive,
    ::testing::Values(
        Found{"AColumnMore", "ALTER TABLE lasting ADD COLUMN note TEXT", false,
              ": its table lasting has the columns (shelf, id, value, note), not (shelf, id, value) keyed by "
              "shelf "
              "and id; read what could be read of its 1 row",
              "wrote the 1 match that could be read", 1},
        Found{
            "NoIdColumn",
            "CREATE TABLE t AS SELECT shelf, value FROM lasting; DROP TABLE lasting; ALTER TABLE t RENAME TO "
            "lasting",
            false,
            ": its table lasting has the columns (shelf, value), not (shelf, id, value) keyed by shelf and "
            "id; "
            "nothing could be read from it",
            "no match could be read", 0},
        Found{
            "MovedAsideOnAnEarlierStart",
            "CREATE TABLE t AS SELECT shelf, value FROM lasting; DROP TABLE lasting; ALTER TABLE t RENAME TO "
            "lasting",
            true, ": the table lasting_damaged_", "no match could be read", 0,
            " holds a table moved aside as damaged (1 row); it is not read\n"},
        Found{
            "WrittenByANewerVersion", "PRAGMA user_version = 3", false,
            " was written by a newer version of the app (layout 3; this version knows layouts up to 2); what "
            "fits this version's tables is read",
            "wrote the 1 match that could be read", 1}),
    [](const ::testing::TestParamInfo<Found>& info) { return std::string(info.param.name); });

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
