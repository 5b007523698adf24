#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"
#include "tests/support/LastingSemantics.h"

namespace {

namespace fs = std::filesystem;
using desktop::SqliteLastingStore;
using testing_support::Entries;

class SqliteLastingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-lasting-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "settings.db").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::unique_ptr<SqliteLastingStore> open(
        SqliteLastingStore::Access access = SqliteLastingStore::Access::ReadWrite) {
        auto opened = SqliteLastingStore::open(
            path, [this](const std::string& line) { logged.push_back(line); }, access);
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
        return opened.ok() ? std::move(opened.value()) : nullptr;
    }
    // Runs SQL on the file through a connection of its own.
    void sql(const std::string& statements) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    fs::path folder;
    std::string path;
    std::vector<std::string> logged;
};

TEST_F(SqliteLastingStoreTest, SemanticsAndReopenBesideTheSettings) {
    {
        auto settings = desktop::SqliteStore::open(path, nullptr);
        ASSERT_TRUE(settings.ok());
        settings.value()->setInt("Set", 5);
        auto store = open();
        testing_support::checkLastingSemantics(*store);
        store->put("resume", 1, "ANN O'NEIL; DROP TABLE lasting; -- ŽOFIA 李");
        ASSERT_TRUE(settings.value()->commit().ok());
        ASSERT_TRUE(store->commit().ok());
        store->add("archive", "never committed");  // a crash would lose it
    }
    auto store = open();
    EXPECT_EQ(store->entries("archive"), (Entries{{3, "third again"}, {2, "second"}}));
    EXPECT_EQ(store->find("resume", 1), "ANN O'NEIL; DROP TABLE lasting; -- ŽOFIA 李");
    EXPECT_EQ(store->counter("archive"), 5) << "the counter stays above erased and uncommitted ids alike";
    EXPECT_EQ(store->next("live/club/table-3"), 3);
    auto settings = desktop::SqliteStore::open(path, nullptr);
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings.value()->entries().size(), 1u)
        << "the settings hold their own keys and nothing of the shelves";
    EXPECT_TRUE(logged.empty());
}

TEST_F(SqliteLastingStoreTest, ReadOnlyReadsWithoutCreatingOrChanging) {
    auto missing = SqliteLastingStore::open(path, nullptr, SqliteLastingStore::Access::ReadOnly);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find(path), std::string::npos);
    EXPECT_FALSE(fs::exists(path)) << "nothing is created";

    sql("CREATE TABLE other (x)");
    auto empty = open(SqliteLastingStore::Access::ReadOnly);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries("archive").empty()) << "a file without the tables reads as empty";
    empty.reset();
    {
        auto store = open();
        store->add("archive", "a match");
        ASSERT_TRUE(store->commit().ok());
    }
    auto reader = open(SqliteLastingStore::Access::ReadOnly);
    EXPECT_EQ(reader->entries("archive"), (Entries{{1, "a match"}}));
    reader->add("archive", "another");
    EXPECT_FALSE(reader->commit().ok()) << "a store opened to be read refuses to write";
    EXPECT_EQ(open()->entries("archive").size(), 1u);
}

TEST_F(SqliteLastingStoreTest, TablesOfAnotherShapeAreAnErrorThatLeavesTheFileAlone) {
    sql("CREATE TABLE lasting (shelf, value); INSERT INTO lasting VALUES ('resume', 'kept');");
    auto opened = SqliteLastingStore::open(path, nullptr);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("has the columns (shelf, value), not (shelf, id, value)"),
              std::string::npos)
        << opened.error().message;

    std::vector<std::string> lines;
    auto fallback = desktop::openLastingStore(path, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(fallback);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept in memory for this run only"), std::string::npos) << lines[0];
    fallback->add("archive", "in memory");
    EXPECT_TRUE(fallback->commit().ok());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM lasting", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "kept");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(SqliteLastingStoreTest, RowsItCannotHoldAreSkippedWithOneLine) {
    open().reset();
    sql("INSERT INTO lasting VALUES ('archive', 1, 'good');"
        "INSERT INTO lasting VALUES ('archive', 'two', 'bad id');"
        "INSERT INTO lasting VALUES ('archive', 0, 'id below 1');"
        "INSERT INTO lasting VALUES ('archive', 3, x'00ff');"
        "INSERT INTO lasting VALUES ('archive', 9, 'beyond the counter');"
        "INSERT INTO lasting_counters VALUES ('archive', 2);"
        "INSERT INTO lasting_counters VALUES ('resume', 'many');");
    auto store = open();
    EXPECT_EQ(store->entries("archive"), (Entries{{9, "beyond the counter"}, {1, "good"}}));
    EXPECT_EQ(store->next("archive"), 10) << "a counter is never below an id its shelf holds";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("skipped 4 rows"), std::string::npos) << logged[0];
}

// The driver's --store opens the lasting store in the same file: its complaint about the
// file reaches the driver's log, and the run goes on with the settings in the file.
// A counter at the end of 64 bits (an edited or damaged file) no longer aborts the next
// archive or gives it a negative id that later starts skip: the counter starts again from the
// highest id the shelf holds, and every match written reads back at the next start.
TEST_F(SqliteLastingStoreTest, ACounterAtTheEndOf64BitsGivesTheNextIdAboveTheHighestHeld) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        store->add("archive", "the first match");
        ASSERT_TRUE(store->commit().ok());
    }
    sql("UPDATE lasting_counters SET last = 9223372036854775807 WHERE shelf = 'archive'");
    for (std::int64_t expected : {2, 3}) {
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->add("archive", "match " + std::to_string(expected)), expected);
        ASSERT_TRUE(store->commit().ok());
    }
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->entries("archive"), (Entries{{3, "match 3"}, {2, "match 2"}, {1, "the first match"}}));
}

TEST_F(SqliteLastingStoreTest, TheDriversStoreOptionOpensItBesideTheSettings) {
    sql("CREATE TABLE lasting (shelf, value)");
    std::string command = std::string(KESTRELMARK_BINARY) + " --headless --scene Splash --store " + path +
                          " --script /dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_NE(
        out.find(R"("event":"log","line":"lasting store )" + path + ": its table lasting has the columns"),
        std::string::npos)
        << out;
}

}  // namespace
