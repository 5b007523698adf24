// The store file's layout: its number in SQLite's user_version, the one way an older layout
// becomes today's (a copy kept, one transaction, nothing changed when it fails), and a newer
// layout read by both stores and never written.

#include "backends/desktop/StoreLayout.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "backends/desktop/SqliteLastingStore.h"
#include "backends/desktop/SqliteStore.h"
#include "tests/desktop/DesktopProcess.h"

namespace {

namespace fs = std::filesystem;
using desktop::Layouts;
using desktop::SqliteConnection;
using desktop_testing::readFile;

class StoreLayoutTest : public ::testing::Test {
protected:
    SqliteConnection connect() const {
        return SqliteConnection("test store " + path, path, SqliteConnection::Access::ReadWrite);
    }
    // Runs SQL on the file through a connection of its own, as another program would.
    void sql(const std::string& statements) const {
        SqliteConnection db = connect();
        engine::Status ran = db.execute(statements);
        ASSERT_TRUE(ran.ok()) << ran.error().message;
    }
    std::int64_t integer(const std::string& query) const {
        auto value = connect().integer(query);
        return value ? value.value() : -999;
    }
    // A store as this build leaves it: a setting and an archived match, then closed.
    void writeToday() const {
        auto settings = desktop::SqliteStore::open(path, nullptr);
        ASSERT_TRUE(settings.ok()) << settings.error().message;
        settings.value()->setString("Team1Name", "ANN");
        ASSERT_TRUE(settings.value()->commit().ok());
        auto lasting = desktop::SqliteLastingStore::open(path, nullptr);
        ASSERT_TRUE(lasting.ok()) << lasting.error().message;
        lasting.value()->add("archive", "a match");
        ASSERT_TRUE(lasting.value()->commit().ok());
    }
    // The same file marked with layout 1, from which this file's own layouts below move on: it
    // holds no long text, which is all that layout 2 changes.
    void writeLayoutOne() const {
        writeToday();
        sql("PRAGMA user_version = 1");
    }
    std::vector<std::string> besides(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    desktop_testing::Scratch scratch{"layout"};
    fs::path folder = scratch.path;
    std::string path = (folder / "settings.db").string();
    std::vector<std::string> logged;
    desktop::SqliteConnection::Logger log = [this](const std::string& line) { logged.push_back(line); };
};

// Layout 2 adds a column, layout 3 a table with a row: enough to see each step run once.
const Layouts three{3,
                    {{1, ""},
                     {2, "ALTER TABLE lasting ADD COLUMN note TEXT NOT NULL DEFAULT 'none'"},
                     {3, "CREATE TABLE extra (x); INSERT INTO extra VALUES (3)"}}};

TEST_F(StoreLayoutTest, ANewFileAndAFileOfLayoutZeroAreMarkedAsTodaysWithNothingElseChanged) {
    const Layouts& today = desktop::storeLayouts();
    ASSERT_EQ(today.steps.size(), static_cast<std::size_t>(today.current));
    for (int i = 0; i < today.current; ++i)
        EXPECT_EQ(today.steps[i].to, i + 1) << "one step per layout, in order";

    writeToday();
    EXPECT_EQ(integer("PRAGMA user_version"), today.current) << "a new file is written in today's layout";

    // The layout before its number was kept: the same tables, user_version 0.
    sql("PRAGMA user_version = 0");
    auto settings = desktop::SqliteStore::open(path, log);
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings.value()->getString("Team1Name"), "ANN");
    EXPECT_TRUE(settings.value()->saving());
    EXPECT_EQ(integer("PRAGMA user_version"), today.current);
    EXPECT_TRUE(logged.empty()) << "only the number moved: " << logged[0];
    EXPECT_TRUE(besides("settings.db.before-").empty()) << "no table changed: no copy";
}

TEST_F(StoreLayoutTest, AnOlderLayoutMovesInOneGoAndTheFileAsItWasIsKeptBesideIt) {
    writeLayoutOne();
    // A copy from an earlier move is never replaced.
    std::ofstream(path + ".before-v3") << "an earlier copy";
    SqliteConnection db = connect();
    auto moved = desktop::bringUpToDate(db, path, three, log);
    ASSERT_TRUE(moved.ok()) << moved.error().message;
    EXPECT_EQ(moved.value().version, 3);
    EXPECT_FALSE(moved.value().newer);
    db = SqliteConnection();

    EXPECT_EQ(integer("PRAGMA user_version"), 3);
    EXPECT_EQ(integer("SELECT count(*) FROM lasting WHERE note = 'none'"), 1) << "layout 2's step ran";
    EXPECT_EQ(integer("SELECT x FROM extra"), 3) << "layout 3's step ran";
    EXPECT_EQ(besides("settings.db.before-"),
              (std::vector<std::string>{"settings.db.before-v3", "settings.db.before-v3-2"}));
    EXPECT_EQ(readFile(path + ".before-v3"), "an earlier copy");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "test store " + path +
                             ": brought from layout 1 to layout 3; the file as it was is kept as " + path +
                             ".before-v3-2");

    // The copy is the file as it was: layout 1, the stores read it as ever.
    auto copy = desktop::SqliteLastingStore::open(path + ".before-v3-2", nullptr,
                                                  desktop::SqliteLastingStore::Access::ReadOnly);
    ASSERT_TRUE(copy.ok()) << copy.error().message;
    EXPECT_EQ(copy.value()->entries("archive").size(), 1u);
    SqliteConnection kept("copy", path + ".before-v3-2", SqliteConnection::Access::ReadOnly);
    EXPECT_EQ(kept.integer("PRAGMA user_version").value(), 1);

    logged.clear();
    db = connect();
    ASSERT_TRUE(desktop::bringUpToDate(db, path, three, log).ok());
    EXPECT_TRUE(logged.empty()) << "a file of today's layout is left as it is";
}

TEST_F(StoreLayoutTest, AMoveThatFailsLeavesTheFileAsItWasAndNoCopy) {
    writeLayoutOne();
    const Layouts failing{3,
                          {{1, ""},
                           {2, "ALTER TABLE lasting ADD COLUMN note TEXT"},
                           {3, "CREATE TABLE extra (x); INSERT INTO nowhere VALUES (1)"}}};
    SqliteConnection db = connect();
    auto moved = desktop::bringUpToDate(db, path, failing, log);
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().message,
              "test store " + path +
                  " cannot be brought from layout 1 to layout 3: no such table: nowhere; "
                  "the file is left as it was");
    db = SqliteConnection();
    EXPECT_EQ(integer("PRAGMA user_version"), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM sqlite_master WHERE name = 'extra'"), 0);
    EXPECT_EQ(integer("SELECT count(*) FROM pragma_table_info('lasting') WHERE name = 'note'"), 0)
        << "the step that did run is rolled back with the rest";
    EXPECT_TRUE(besides("settings.db.before-").empty());
    EXPECT_TRUE(logged.empty());
}

// What may not write reads an older layout from a copy brought up to date in memory.
TEST_F(StoreLayoutTest, AFileThatMayNotBeWrittenIsReadInTodaysLayoutFromACopyInMemory) {
    writeLayoutOne();
    std::string before = readFile(path);
    SqliteConnection db("test store " + path, path, SqliteConnection::Access::ReadOnly);
    auto read = desktop::readUpToDate(db, three);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value().version, 3);
    EXPECT_EQ(db.integer("SELECT x FROM extra").value(), 3);
    EXPECT_EQ(db.integer("SELECT count(*) FROM lasting WHERE note = 'none'").value(), 1);
    db = SqliteConnection();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(integer("PRAGMA user_version"), 1);
}

// An older build meets a file that a newer one wrote (here: the layout after today's, a column
// more on the settings): both stores read what fits, say why they do not save, and never
// write the file.
TEST_F(StoreLayoutTest, ANewerLayoutIsReadByBothStoresAndNeverWritten) {
    writeToday();
    const int today = desktop::storeLayouts().current;
    sql("PRAGMA user_version = " + std::to_string(today + 1));
    auto fileBytes = [&] { return readFile(path) + "|" + readFile(path + "-wal"); };
    const std::string before = fileBytes();

    auto settings = desktop::SqliteStore::open(path, log);
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    auto lasting = desktop::SqliteLastingStore::open(path, log);
    ASSERT_TRUE(lasting.ok()) << lasting.error().message;
    EXPECT_EQ(settings.value()->getString("Team1Name"), "ANN");
    EXPECT_EQ(lasting.value()->entries("archive").size(), 1u);
    const std::string newer = " was written by a newer version of the app (layout " +
                              std::to_string(today + 1) + "; this version knows layouts up to " +
                              std::to_string(today) + ")";
    EXPECT_EQ(settings.value()->notSavingReason(), "settings store " + path + newer);
    EXPECT_EQ(lasting.value()->notSavingReason(), "lasting store " + path + newer);
    EXPECT_EQ(logged.size(), 2u) << "each store says so once";

    settings.value()->setString("Team2Name", "BOB");
    EXPECT_TRUE(settings.value()->commit(1).ok()) << "the writes stay in memory";
    lasting.value()->add("archive", "another match");
    lasting.value()->put("resume", 1, "a match on");
    EXPECT_TRUE(lasting.value()->commit(1).ok());
    EXPECT_EQ(settings.value()->getString("Team2Name"), "BOB");
    settings.value().reset();
    lasting.value().reset();
    EXPECT_EQ(fileBytes(), before) << "not a byte of the file is written";

    // A newer settings table of another shape is not this build's to move aside.
    sql("ALTER TABLE settings ADD COLUMN changed INTEGER");
    const std::string altered = fileBytes();
    logged.clear();
    auto again = desktop::SqliteStore::open(path, log);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value()->entries().empty()) << "what does not fit is not read";
    again.value().reset();
    EXPECT_EQ(fileBytes(), altered);
    EXPECT_EQ(integer("SELECT count(*) FROM sqlite_master WHERE name LIKE '%damaged%'"), 0);
}

// Layout 1 kept the lasting store's values as they are, and a long one overflowed its page;
// layout 2 packs them. A file of layout 1 moves with a copy kept, and reads back the same.
TEST_F(StoreLayoutTest, AFileOfLayoutOneHasItsLongValuesPackedAndReadsTheSame) {
    const std::string match = "{\"date\":\"22-12-2026\",\"sets\":[" + std::string(3000, ' ') + "]}";
    sql("CREATE TABLE lasting (shelf TEXT NOT NULL, id INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY "
        "(shelf, id)) WITHOUT ROWID;"
        "CREATE TABLE lasting_counters (shelf TEXT PRIMARY KEY NOT NULL, last INTEGER NOT NULL) WITHOUT "
        "ROWID;"
        "INSERT INTO lasting VALUES ('archive', 1, '" +
        match + "'), ('archive', 2, 'short'), ('resume', 1, '" + match +
        "');"
        "INSERT INTO lasting_counters VALUES ('archive', 2); PRAGMA user_version = 1");
    auto lasting = desktop::SqliteLastingStore::open(path, log);
    ASSERT_TRUE(lasting.ok()) << lasting.error().message;
    EXPECT_EQ(integer("PRAGMA user_version"), 2);
    EXPECT_EQ(integer("SELECT count(*) FROM lasting WHERE typeof(value) = 'blob'"), 2) << "the long ones";
    EXPECT_EQ(lasting.value()->entries("archive"),
              (std::vector<platform::LastingStore::Entry>{{2, "short"}, {1, match}}));
    EXPECT_EQ(lasting.value()->find("resume", 1), match);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "lasting store " + path +
                             ": brought from layout 1 to layout 2; the file as it was is kept as " + path +
                             ".before-v2");
    SqliteConnection kept("copy", path + ".before-v2", SqliteConnection::Access::ReadOnly);
    EXPECT_EQ(kept.integer("PRAGMA user_version").value(), 1);
    EXPECT_EQ(kept.integer("SELECT count(*) FROM lasting WHERE typeof(value) = 'text'").value(), 3);
    lasting.value().reset();
    auto again = desktop::SqliteLastingStore::open(path, log, desktop::SqliteLastingStore::Access::ReadWrite,
                                                   desktop::fileRetryInterval, {"archive"});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value()->count("archive"), 2);
    EXPECT_EQ(again.value()->newest("archive", 1),
              (std::vector<platform::LastingStore::Entry>{{2, "short"}}));
    EXPECT_EQ(again.value()->newest("archive", 5, 2),
              (std::vector<platform::LastingStore::Entry>{{1, match}}));
}

// Every layout this build knows has its row in docs/stores.md.
TEST(StoreLayoutDoc, TellsEveryLayout) {
    std::string doc = readFile(fs::path(KESTRELMARK_SOURCE_DIR) / "docs/stores.md");
    std::set<int> rows;
    std::regex row(R"(\n\| (\d+) \|)");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), row); it != std::sregex_iterator(); ++it)
        rows.insert(std::stoi((*it)[1]));
    std::set<int> known;
    for (int n = 0; n <= desktop::storeLayouts().current; ++n) known.insert(n);
    EXPECT_EQ(rows, known) << "docs/stores.md has a row for each layout from 0 to today's";
}

}  // namespace
