// The connection both desktop stores open their file with: the shape check of a table, the
// transaction that lands whole or not at all, and errors that name the file.

#include "backends/desktop/SqliteConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/CaseNames.h"

namespace {

namespace fs = std::filesystem;
using desktop::SqliteConnection;
using desktop::TableFound;
using desktop::TableShape;

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kestrelmark-connection-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
        path = (folder_ / "store.db").string();
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    SqliteConnection open(SqliteConnection::Access access = SqliteConnection::Access::ReadWrite) const {
        return SqliteConnection("test store " + path, path, access);
    }

    std::string path;

private:
    fs::path folder_;
};

const TableShape pairs{"pairs", {{"shelf", 1}, {"id", 2}, {"value", 0}}, "shelf and id"};

struct ShapeCase {
    const char* name;
    const char* sql;  // what the file holds
    TableFound::Kind kind;
    const char* what;
};

class TableShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TableShapes, AreTheExpectedOnesOrSayWhatTheyAre) {
    const ShapeCase& c = GetParam();
    Scratch scratch;
    SqliteConnection db = scratch.open();
    ASSERT_TRUE(db.opened()) << db.message();
    ASSERT_TRUE(db.execute(c.sql).ok()) << db.message();
    auto found = db.find(pairs);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(found.value().kind, c.kind);
    EXPECT_EQ(found.value().what, c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableShapes,
    ::testing::Values(ShapeCase{"none yet", "CREATE TABLE other (x)", TableFound::Kind::Absent, ""},
                      ShapeCase{"the same", "CREATE TABLE pairs (shelf, id, value, PRIMARY KEY (shelf, id))",
                                TableFound::Kind::Expected, ""},
                      ShapeCase{"named in capitals",
                                "CREATE TABLE PAIRS (Shelf, ID, Value, PRIMARY KEY (shelf, id))",
                                TableFound::Kind::Expected, ""},
                      ShapeCase{"its columns in another order",
                                "CREATE TABLE pairs (value, id, shelf, PRIMARY KEY (shelf, id))",
                                TableFound::Kind::Expected, ""},
                      ShapeCase{"a column more",
                                "CREATE TABLE pairs (shelf, id, value, note, PRIMARY KEY (shelf, id))",
                                TableFound::Kind::OtherColumns, "shelf, id, value, note"},
                      ShapeCase{"a column less", "CREATE TABLE pairs (shelf, value)",
                                TableFound::Kind::OtherColumns, "shelf, value"},
                      ShapeCase{"keyed in the other order",
                                "CREATE TABLE pairs (shelf, id, value, PRIMARY KEY (id, shelf))",
                                TableFound::Kind::OtherColumns, "shelf, id, value"},
                      ShapeCase{"keyed by one column", "CREATE TABLE pairs (shelf PRIMARY KEY, id, value)",
                                TableFound::Kind::OtherColumns, "shelf, id, value"},
                      ShapeCase{"a view", "CREATE TABLE kept (a); CREATE VIEW pairs AS SELECT a FROM kept",
                                TableFound::Kind::NotATable, "view"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
        return testing_support::caseName(info.param.name);
    });

TEST(SqliteConnection, ATransactionLandsWholeOrNotAtAllAndItsErrorNamesTheFile) {
    Scratch scratch;
    SqliteConnection db = scratch.open();
    ASSERT_TRUE(
        db.createTables("CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY NOT NULL, v NOT NULL);").ok());
    desktop::SqliteStatement put, count;
    ASSERT_TRUE(
        db.prepareAll({{&put, "INSERT INTO t VALUES (?1, ?2)"}, {&count, "SELECT count(*) FROM t"}}).ok());

    auto putRow = [&](const std::string& k) {
        put.bind(1, k);
        put.bind(2, std::int64_t{1});
        return put.run();
    };
    EXPECT_TRUE(db.transaction([&] { return putRow("a") && putRow("b"); }).ok());
    // The second row breaks the key: the first goes back with it.
    engine::Status failed = db.transaction([&] { return putRow("c") && putRow("a"); });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "test store " + scratch.path + ": UNIQUE constraint failed: t.k");

    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 2);

    SqliteConnection reader = scratch.open(SqliteConnection::Access::ReadOnly);
    auto journal = reader.statement("PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.text(0), "wal") << "the tables are made in a write-ahead log";
}

TEST(SqliteConnection, AFileThatIsNotThereIsNotCreatedWhenOnlyRead) {
    Scratch scratch;
    SqliteConnection db = scratch.open(SqliteConnection::Access::ReadOnly);
    EXPECT_FALSE(db.opened());
    EXPECT_EQ(db.message(), "unable to open database file");
    EXPECT_FALSE(fs::exists(scratch.path));
}

}  // namespace
