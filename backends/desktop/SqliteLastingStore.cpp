#include "backends/desktop/SqliteLastingStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace desktop {

namespace {

namespace fs = std::filesystem;

// The tables this store keeps.
const TableShape shapes[] = {
    {"lasting", {{"shelf", 1}, {"id", 2}, {"value", 0}}, "shelf and id"},
    {"lasting_counters", {{"shelf", 1}, {"last", 0}}, "shelf"},
};

std::string rowCount(int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

}  // namespace

SqliteLastingStore::SqliteLastingStore(std::string path, SqliteConnection db)
    : path_(std::move(path)), db_(std::move(db)) {}

SqliteLastingStore::~SqliteLastingStore() = default;

engine::Result<std::unique_ptr<SqliteLastingStore>> SqliteLastingStore::open(const std::string& path,
                                                                             const Logger& log,
                                                                             Access access) {
    const std::string named = "lasting store " + path;
    std::error_code ec;
    if (access == Access::ReadOnly && !fs::exists(path, ec))
        return engine::Error{named + ": there is no such file"};
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        return engine::Error{named + ": it is not a file"};

    SqliteConnection db(named, path,
                        access == Access::ReadOnly ? SqliteConnection::Access::ReadOnly
                                                   : SqliteConnection::Access::ReadWrite);
    if (!db.opened()) return engine::Error{named + " cannot be opened: " + db.message()};
    if (access == Access::ReadWrite && db.readOnly()) return engine::Error{named + " cannot be written"};
    std::unique_ptr<SqliteLastingStore> store(new SqliteLastingStore(path, std::move(db)));

    engine::Status ready = store->checkShape();
    if (ready.ok() && access == Access::ReadWrite) ready = store->prepare();
    if (ready.ok()) ready = store->loadAll(log);
    if (!ready.ok()) return engine::Error{named + ": " + ready.error().message};
    return store;
}

engine::Status SqliteLastingStore::checkShape() {
    for (const TableShape& shape : shapes) {
        auto found = db_.find(shape);
        if (!found) return found.error();
        const TableFound& f = found.value();
        if (f.kind == TableFound::Kind::NotATable)
            return engine::Error{std::string("its ") + shape.name + " is a " + f.what + ", not a table"};
        if (f.kind == TableFound::Kind::OtherColumns)
            return engine::Error{std::string("its table ") + shape.name + " has the columns (" + f.what +
                                 "), not (" + shape.columnNames() + ") keyed by " + shape.keyedBy};
    }
    return engine::success();
}

engine::Status SqliteLastingStore::prepare() {
    engine::Status created = db_.createTables(
        "CREATE TABLE IF NOT EXISTS lasting (shelf TEXT NOT NULL, id INTEGER NOT NULL, value TEXT NOT NULL, "
        "PRIMARY KEY (shelf, id)) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS lasting_counters (shelf TEXT PRIMARY KEY NOT NULL, last INTEGER NOT "
        "NULL) "
        "WITHOUT ROWID;");
    if (!created.ok()) return created;
    return db_.prepareAll({{&putEntry_,
                            "INSERT INTO lasting(shelf, id, value) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(shelf, id) DO UPDATE SET value = excluded.value"},
                           {&eraseEntry_, "DELETE FROM lasting WHERE shelf = ?1 AND id = ?2"},
                           {&putCounter_,
                            "INSERT INTO lasting_counters(shelf, last) VALUES(?1, ?2) "
                            "ON CONFLICT(shelf) DO UPDATE SET last = max(last, excluded.last)"}});
}

engine::Status SqliteLastingStore::loadAll(const Logger& log) {
    Contents contents;
    // A hand edit or another program may have left what this store never writes: such rows
    // stay in the file and out of the store, and are said once.
    std::map<std::string, int> skipped;
    int skippedRows = 0;
    auto skip = [&](const char* problem) {
        ++skipped[problem];
        ++skippedRows;
    };
    bool tables = false;
    {
        SqliteStatement present =
            db_.statement("SELECT count(*) FROM sqlite_master WHERE name IN ('lasting', 'lasting_counters')");
        if (!present.prepared() || !present.step()) return engine::Error{db_.message()};
        tables = present.integer(0) == 2;
    }
    if (tables) {
        SqliteStatement rows = db_.statement("SELECT shelf, id, value FROM lasting");
        if (!rows.prepared()) return engine::Error{db_.message()};
        while (rows.step()) {
            if (rows.type(0) != SQLITE_TEXT)
                skip("a shelf that is not text");
            else if (rows.type(1) != SQLITE_INTEGER || rows.integer(1) < 1)
                skip("an id that is not a whole number from 1");
            else if (rows.type(2) != SQLITE_TEXT)
                skip("a value that is not text");
            else
                contents.entries[{rows.text(0), rows.integer(1)}] = rows.text(2);
        }
        if (!rows.finished()) return engine::Error{db_.message()};

        SqliteStatement counters = db_.statement("SELECT shelf, last FROM lasting_counters");
        if (!counters.prepared()) return engine::Error{db_.message()};
        while (counters.step()) {
            if (counters.type(0) != SQLITE_TEXT || counters.type(1) != SQLITE_INTEGER)
                skip("a counter that is not a whole number");
            else
                contents.counters[counters.text(0)] = counters.integer(1);
        }
        if (!counters.finished()) return engine::Error{db_.message()};
    }
    // A counter is never below an id its shelf holds, whatever the counters' table says.
    for (const auto& [key, value] : contents.entries) {
        Id& last = contents.counters[key.first];
        last = std::max(last, key.second);
    }
    if (skippedRows && log) {
        std::string detail;
        for (auto& [problem, n] : skipped)
            detail += (detail.empty() ? "" : ", ") + std::to_string(n) + " with " + problem;
        log("lasting store " + path_ + ": skipped " + rowCount(skippedRows) +
            " that the store cannot hold (" + detail + ")");
    }
    preload(std::move(contents));
    return engine::success();
}

engine::Status SqliteLastingStore::persist(const std::vector<Write>& journal) {
    if (!putEntry_.prepared()) return engine::Error{"lasting store " + path_ + ": opened to be read only"};
    return db_.transaction([&] {
        for (const Write& w : journal) {
            SqliteStatement& statement = w.op == Write::Op::Put     ? putEntry_
                                         : w.op == Write::Op::Erase ? eraseEntry_
                                                                    : putCounter_;
            statement.bind(1, w.shelf);
            statement.bind(2, w.id);
            if (w.op == Write::Op::Put) statement.bind(3, w.value);
            if (!statement.run()) return false;
        }
        return true;
    });
}

std::unique_ptr<platform::LastingStore> openLastingStore(const std::string& path,
                                                         const SqliteLastingStore::Logger& log) {
    auto opened = SqliteLastingStore::open(path, log);
    if (opened) return std::move(opened.value());
    if (log)
        log(opened.error().message +
            "; the match to resume and the archive are kept in memory for this run only");
    return std::make_unique<platform::MemoryLastingStore>();
}

}  // namespace desktop
