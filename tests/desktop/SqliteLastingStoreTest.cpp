#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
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
        SqliteLastingStore::Access access = SqliteLastingStore::Access::ReadWrite,
        const SqliteLastingStore::Shelves& apart = {}) {
        auto opened = SqliteLastingStore::open(
            path, [this](const std::string& line) { logged.push_back(line); }, access,
            desktop::fileRetryInterval, apart);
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

// The archive stays in the file, read a page at a time: what a frame has written and not yet
// committed is laid over it, and what it commits reads back the same from the next start.
TEST_F(SqliteLastingStoreTest, AShelfKeptApartIsReadFromTheFileThroughTheWritesNotYetCommitted) {
    const SqliteLastingStore::Shelves apart = {"archive"};
    {
        auto store = open(SqliteLastingStore::Access::ReadWrite, apart);
        testing_support::checkLastingSemantics(*store);
        ASSERT_TRUE(store->commit().ok());
    }
    auto store = open(SqliteLastingStore::Access::ReadWrite, apart);
    EXPECT_TRUE(store->contents().entries.count({"resume", 1})) << "the other shelves are in memory";
    EXPECT_FALSE(store->contents().entries.count({"archive", 3})) << "the archive is not";
    EXPECT_EQ(store->entries("archive"), (Entries{{3, "third again"}, {2, "second"}}));
    EXPECT_EQ(store->counter("archive"), 5);

    const std::string longMatch(5000, 'm');
    EXPECT_EQ(store->add("archive", longMatch), 6);
    store->erase("archive", 2);
    store->put("archive", 3, "changed");
    auto check = [&](SqliteLastingStore& s) {
        EXPECT_EQ(s.count("archive"), 2);
        EXPECT_EQ(s.newest("archive", 5), (Entries{{6, longMatch}, {3, "changed"}}));
        EXPECT_EQ(s.newest("archive", 5, 6), (Entries{{3, "changed"}}));
        EXPECT_EQ(s.find("archive", 2), std::nullopt);
        EXPECT_EQ(s.find("archive", 6), longMatch);
    };
    check(*store);
    ASSERT_TRUE(store->commit().ok());
    check(*store);
    check(*open(SqliteLastingStore::Access::ReadWrite, apart));
    check(*open(SqliteLastingStore::Access::ReadOnly, apart));

    // Another writer's match takes the id this one's memory gives: the commit settles it above.
    auto other = open(SqliteLastingStore::Access::ReadWrite, apart);
    ASSERT_TRUE(other->add("archive", "the other's"));
    ASSERT_TRUE(other->commit().ok());
    EXPECT_EQ(store->add("archive", "this one's"), 7);
    ASSERT_TRUE(store->commit().ok());
    EXPECT_EQ(store->newest("archive", 2), (Entries{{8, "this one's"}, {7, "the other's"}}));
    EXPECT_EQ(store->next("archive"), 9);

    // Rows it cannot hold are skipped as they are read, with a line, and leave the walk whole.
    sql("INSERT INTO lasting VALUES ('archive', 4, x'00ff'), ('archive', 'five', 'a text id')");
    logged.clear();
    EXPECT_EQ(store->count("archive"), 5) << "the count reads no value";
    EXPECT_EQ(store->entries("archive").size(), 4u);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(
        logged[0].find("skipped 1 row of the shelf archive that the store cannot hold (1 with a value that "
                       "cannot be unpacked)"),
        std::string::npos)
        << logged[0];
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

// A table of another shape goes aside inside the file on its own, rows and all: the
// settings and the other table stay, and the store writes on in a new table.
struct ShapeDamage {
    const char* name;
    const char* sql;     // run on a file that holds a setting and an archived match
    const char* logged;  // part of the one line logged
    const char* aside;   // what the table moved aside holds: its first row's first column
    int archived;        // the archived matches the store holds
};

void PrintTo(const ShapeDamage& c, std::ostream* os) { *os << c.name; }

class LastingTableDamage : public SqliteLastingStoreTest,
                           public ::testing::WithParamInterface<ShapeDamage> {};

TEST_P(LastingTableDamage, IsMovedAsideOnItsOwnInsideTheFile) {
    const ShapeDamage& c = GetParam();
    {
        auto settings = desktop::SqliteStore::open(path, nullptr);
        ASSERT_TRUE(settings.ok());
        settings.value()->setInt("Set", 5);
        ASSERT_TRUE(settings.value()->commit().ok());
        auto store = open();
        store->add("archive", "an earlier match");
        ASSERT_TRUE(store->commit().ok());
    }
    sql(c.sql);
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
    EXPECT_TRUE(store->saving()) << store->notSavingReason();
    EXPECT_EQ(store->entries("archive").size(), static_cast<std::size_t>(c.archived));
    store->add("archive", "this run's match");
    ASSERT_TRUE(store->commit().ok());
    store.reset();

    logged.clear();
    EXPECT_EQ(open()->entries("archive").size(), static_cast<std::size_t>(c.archived) + 1);
    EXPECT_TRUE(logged.empty()) << "moved aside once: " << logged[0];
    auto settings = desktop::SqliteStore::open(path, nullptr);
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings.value()->getInt("Set"), 5) << "the settings stay";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%damaged%'", -1, &s,
                  nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    std::string aside = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << "one table moved aside";
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT * FROM \"" + aside + "\"").c_str(), -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW) << aside;
    EXPECT_NE(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))).find(c.aside),
              std::string::npos);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LastingTableDamage,
    ::testing::Values(
        ShapeDamage{
            "EntriesWithOtherColumns",
            "DROP TABLE lasting; CREATE TABLE lasting (shelf, value); INSERT INTO lasting VALUES "
            "('resume', 'kept');",
            "its table lasting has the columns (shelf, value), not (shelf, id, value) keyed by shelf and "
            "id; moved it aside inside the file as lasting_damaged_",
            "resume", 0},
        ShapeDamage{
            "CountersKeyedOtherwise",
            "DROP TABLE lasting_counters; CREATE TABLE lasting_counters (shelf, last PRIMARY KEY); INSERT "
            "INTO lasting_counters VALUES ('archive', 7);",
            "its table lasting_counters has the columns (shelf, last), not (shelf, last) keyed by shelf; "
            "moved it aside inside the file as lasting_counters_damaged_",
            "archive", 1},
        ShapeDamage{
            "EntriesAreAView",
            "ALTER TABLE lasting RENAME TO kept; CREATE VIEW lasting AS SELECT shelf, id, value FROM kept;",
            "its lasting is a view, not a table; moved it aside inside the file as lasting_damaged_", "view",
            0}),
    [](const ::testing::TestParamInfo<ShapeDamage>& info) { return std::string(info.param.name); });

// A file that cannot be used at all leaves the store in memory: it says why (the saving
// notice's reason), and its commits land in memory.
TEST_F(SqliteLastingStoreTest, AFileThatCannotBeOpenedLeavesItInMemoryAndSaysWhy) {
    fs::create_directory(path);
    std::vector<std::string> lines;
    auto fallback = desktop::openLastingStore(path, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(fallback);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept in memory until the file can be used"), std::string::npos) << lines[0];
    EXPECT_EQ(fallback->notSavingReason(), "lasting store " + path + ": it is not a file");
    fallback->add("archive", "in memory");
    EXPECT_TRUE(fallback->commit().ok());
    EXPECT_EQ(fallback->entries("archive").size(), 1u);
}

// Two stores on one file, each with the counter it read at its start: the ids of added
// entries come from the file in each commit, so neither overwrites the other's.
TEST_F(SqliteLastingStoreTest, TwoWritersOnOneFileNeverGiveOneIdTwice) {
    auto first = open();
    auto second = open();
    EXPECT_EQ(first->add("archive", "first's match"), 1);
    EXPECT_EQ(second->add("archive", "second's match"), 1) << "memory alone gives the same id";
    ASSERT_TRUE(first->commit().ok());
    ASSERT_TRUE(second->commit().ok());
    EXPECT_EQ(second->entries("archive"), (Entries{{2, "second's match"}})) << "settled under the file's id";
    EXPECT_EQ(second->counter("archive"), 2);
    first->add("archive", "first's second match");
    ASSERT_TRUE(first->commit().ok());
    EXPECT_EQ(first->entries("archive"), (Entries{{3, "first's second match"}, {1, "first's match"}}));
    EXPECT_EQ(open()->entries("archive"),
              (Entries{{3, "first's second match"}, {2, "second's match"}, {1, "first's match"}}));
}

// The same with two processes writing at once, a commit for each match.
TEST_F(SqliteLastingStoreTest, TwoProcessesAddingAtOnceLoseNoEntry) {
    open().reset();
    std::vector<pid_t> children;
    for (const char* who : {"a", "b"}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Another writer may hold the file for a moment: each waits for the next try.
            auto opened = SqliteLastingStore::open(path, nullptr);
            for (int tries = 0; !opened.ok() && tries < 10000; ++tries) {
                usleep(100);
                opened = SqliteLastingStore::open(path, nullptr);
            }
            if (!opened.ok() || !opened.value()->saving()) _exit(3);
            for (int i = 0; i < 100; ++i) {
                opened.value()->add("archive", std::string(who) + std::to_string(i));
                while (!opened.value()->commit().ok()) usleep(100);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto store = open();
    std::set<std::string> values;
    for (const auto& e : store->entries("archive")) values.insert(e.value);
    EXPECT_EQ(values.size(), 200u) << "every match of both writers is kept";
    EXPECT_EQ(store->counter("archive"), 200);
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
